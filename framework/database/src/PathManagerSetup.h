#pragma once
#include "OrvandelixExport.h"
// What start-up gives the path manager, kept here until the framework's
// start-up exists: the manager's folders derived from the framework folder
// (which ends in '/'), the test data folder "<folder>/../data/" and the
// framework's module list file "<folder><file name>.dlcfg". False when the
// manager cannot be made.
ORVANDELIX_API bool vyInitFrameworkPaths(const wchar_t* frameworkFolder,
                                         const wchar_t* frameworkFileName);
