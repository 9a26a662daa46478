#pragma once
// Everything of the run-time class library in one include.
#include "NcadErrorStatus.h"
#include "VyEdCommand.h"
#include "VyEditor.h"
#include "VyHeapOperators.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "VyRxDynamicLinker.h"
#include "VyRxObject.h"
#include "WqArray.h"
