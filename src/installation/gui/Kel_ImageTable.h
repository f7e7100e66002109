// The pictures of the installation GUI, registered by group and key when the program starts
// (after the registry). File names are relative: they lie in the program folder's Images.
#pragma once

void InitialiseImageTable();
void FinaliseImageTable();
