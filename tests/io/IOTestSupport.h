#pragma once

#include "io/IOException.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace iotest
{

using test::TempFolder;
using test::exists;
using test::readFile;
using test::writeFile;

/// The message of the io::IOException that `f` throws, or "<no exception>".
template <class F> std::string ioErrorOf(F f)
{
    try
    {
        f();
    }
    catch (const io::IOException& e)
    {
        return e.what();
    }
    return "<no exception>";
}

} // namespace iotest
