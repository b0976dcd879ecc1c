#pragma once

#include "lang/Log.h"

namespace writegame
{

/// The log listener of write_game: every warning and error goes to
/// standard error as one line "write_game: [warning: ]<text>", the text
/// printable (PrintableText), so that nothing the write reports is lost;
/// the records that exceptions make of their creation do not. Registers
/// itself for its lifetime.
class StandardErrorLog : public lang::log::Listener
{
public:
    StandardErrorLog();
    ~StandardErrorLog();

    StandardErrorLog(const StandardErrorLog&) = delete;
    StandardErrorLog& operator=(const StandardErrorLog&) = delete;

    void onMessage(const lang::log::Message& message) override;
};

} // namespace writegame
