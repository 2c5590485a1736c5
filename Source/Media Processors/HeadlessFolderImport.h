// The folder and file import interface's headless form (see FolderImportInterface.h): one importer, its options
// from the importer preferences, whose imported assets go out as 'AsUp' from it at 'Imp6'. Main thread.

#pragma once

// True from startFolderImport until the importer has sent 'Imp6' (or was reset).
bool isHeadlessFolderImportRunning();
