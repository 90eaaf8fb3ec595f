/*
 * Latches the end of a step, so finished() goes out once.
 */
#include "engine/ExtractionStep.h"

void ExtractionStep::finish()
{
    if (m_finished)
        return;
    // Set before the signal, so a slot that calls finish() again emits nothing.
    m_finished = true;
    emit finished();
}
