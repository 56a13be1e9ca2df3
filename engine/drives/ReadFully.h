#pragma once

// ReadFully lives with the other readers in engine/base; this name stays until the found-file
// save includes it from there.
#include "engine/base/ReadFully.h"
