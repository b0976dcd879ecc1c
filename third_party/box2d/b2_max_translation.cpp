// Storage for Box2D's maximum translation per step, which our build makes a
// run-time setting in place of a constant.
#include "box2d/b2_common.h"

float b2_maxTranslation = 2.0f;
float b2_maxTranslationSquared = 4.0f;

void b2SetMaxTranslation(float value)
{
    b2_maxTranslation = value;
    b2_maxTranslationSquared = value * value;
}

float b2GetMaxTranslation()
{
    return b2_maxTranslation;
}
