// The file chooser of the libraries (kel_common's ExecuteFileDialog) on Qt: a modal open or
// save dialog run through the modal seam.
#pragma once

// Module start and end: installs and removes the dialog.
void InitialiseFileDialogs();
void FinaliseFileDialogs();
