/*
 * Puts the shared haptic engine behind the stored feedback setting; the peek and pop ticks are
 * soft impacts that differ only in intensity.
 */
#include "FeedbackExtensions.h"

#include "NMUserDefaults.h"

using nm::HapticEngine;
using nm::ImpactStyle;

void nm_peekFeedback()
{
    nm_impactFeedback(ImpactStyle::Soft, 1.0);
}

void nm_popFeedback()
{
    nm_impactFeedback(ImpactStyle::Soft, 0.75);
}

void nm_skeletonFeedback()
{
    if (NMUserDefaults::impactFeedbackEnabled())
        HapticEngine::shared().selectionChanged();
}

void nm_impactFeedback(ImpactStyle style, double intensity)
{
    if (NMUserDefaults::impactFeedbackEnabled())
        HapticEngine::shared().impact(style, intensity > 0 ? intensity : 0);
}
