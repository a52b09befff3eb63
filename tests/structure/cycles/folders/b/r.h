#pragma once
#include "mzexport/a/s.h"
