#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The game's two AES keys are settings of the game folder ("scriptDataKey"
// and "saveDataKey" in config.lua), never constants of the program. Until
// setDataKeys succeeds both keys are empty, which every AES use refuses.

/// The key of the encrypted data files of the game folder.
const std::vector<uint8_t>& getScriptDataKey();

/// The key of the encrypted save files of the writable folder.
const std::vector<uint8_t>& getSaveDataKey();

/// Sets both keys from their configuration texts, 64 hexadecimal digits
/// each. Throws lang::Exception naming the entry (never its value) when one
/// is missing or malformed; the keys are then unchanged.
void setDataKeys(const std::string& scriptDataKeyText, const std::string& saveDataKeyText);

/// Empties both keys (tests).
void clearDataKeys();
