#pragma once

#include "io/DataFolders.h"
#include "lang/Exception.h"
#include "lang/Ptr.h"
#include "support/ContainerFixtures.h"
#include "support/FakeContext.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace gametest
{

using test::Bytes;

/// A temporary data folder set as the bundle path, and a fake context whose
/// images decode to 64 x 32.
class DataFolderTest : public ::testing::Test
{
protected:
    DataFolderTest() : savedBundle(io::getBundlePath()), context(new test::FakeContext)
    {
        io::setBundlePath(folder.getPath());
        context->decodedWidth = 64;
        context->decodedHeight = 32;
    }
    ~DataFolderTest() override { io::setBundlePath(savedBundle); }

    /// Writes `bytes` to `path` in the data folder.
    void write(const std::string& path, const Bytes& bytes)
    {
        test::writeFile(folder.file(path), std::string(bytes.begin(), bytes.end()));
    }

    test::TempFolder folder;
    std::string savedBundle;
    lang::Ptr<test::FakeContext> context;
};

/// The message of the exception of type E that `action` throws, or a
/// failure when it throws nothing or something else.
template <class E> std::string messageOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const E& e)
    {
        return e.what();
    }
    catch (const std::exception& e)
    {
        ADD_FAILURE() << "other exception: " << e.what();
        return "<other exception>";
    }
    ADD_FAILURE() << "no exception";
    return "<no exception>";
}

} // namespace gametest
