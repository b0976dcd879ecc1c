/*
 * A function-local static is built on the first call and shared by every later caller.
 */
#include "ConfigurationSettings.h"

ConfigurationSettings& ConfigurationSettings::getInstance()
{
    static ConfigurationSettings settings;
    return settings;
}
