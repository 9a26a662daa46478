#pragma once
#include "CGeoTol.h"
