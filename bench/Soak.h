// The soak: many demo-camera frames along the application's whole road
// (capture facility, capture window, frame callback, pipeline), with the
// resident memory printed at the start, along the way and at the end.
#pragma once

#include "pipeline/Engine.h"

// Runs `frames` frames; 0 when memory did not grow by more than a few
// megabytes from the first tenth of the run to its end, 1 otherwise.
int RunSoak(long frames, Engine engine);
