#pragma once

#include <string>

namespace framework
{

/// The system clipboard's text, UTF-8; "" when there is none or it cannot
/// be read (also before the host has started its video subsystem).
std::string getClipboardText();

} // namespace framework
