// The preference items of the installation tools, declared in the process-wide preference
// manager when their module starts. The bus model reads the user's labelling languages from
// them and never writes them.
#pragma once

// "Default Language 1" to "Default Language 8": labelling language identifiers, 0 for none.
// Needs the preference manager; declares nothing without it.
void RegisterTobrinPreferences();
