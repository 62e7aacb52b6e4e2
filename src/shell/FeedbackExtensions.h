#pragma once
// Haptic ticks the app gives, silent unless the haptic setting is on (on when never stored).
// Each call fires the shared haptic engine at once; nothing is cached.

#include "HapticEngine.h"

// The standard tap tick: a soft impact at full intensity.
void nm_peekFeedback();
// Completions and deletions: a soft impact at 0.75.
void nm_popFeedback();
// A selection-changed tick.
void nm_skeletonFeedback();
// An impact of the style; intensity above 0 is used, otherwise the plain impact.
void nm_impactFeedback(nm::ImpactStyle style, double intensity);
