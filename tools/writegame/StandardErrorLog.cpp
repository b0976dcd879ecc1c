#include "writegame/StandardErrorLog.h"

#include "writegame/PrintableText.h"

#include <cstdio>
#include <string>

namespace writegame
{

StandardErrorLog::StandardErrorLog()
{
    lang::log::addListener(this);
}

StandardErrorLog::~StandardErrorLog()
{
    lang::log::removeListener(this);
}

void StandardErrorLog::onMessage(const lang::log::Message& message)
{
    // Every exception logs its creation; one that ends the write is printed
    // by the program, one that is handled is no news.
    if (message.level > lang::log::WARNING || message.channel == "Throwable")
        return;
    std::string text = message.message;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const char* kind = message.level == lang::log::WARNING ? "warning: " : "";
    // One write, so that lines of two threads never mix.
    const std::string line = std::string("write_game: ") + kind + PrintableText::of(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace writegame
