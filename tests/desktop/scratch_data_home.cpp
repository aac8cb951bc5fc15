// The desktop program puts the log of the engine it runs into the user's data
// folder ($XDG_DATA_HOME/quelvo): for the tests, a folder that ends with the
// test program, never the home of whoever runs them.

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ScratchDataHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dir->isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->path()));
    }
    void TearDown() override { m_dir.reset(); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

const ::testing::Environment *const kScratchDataHome = ::testing::AddGlobalTestEnvironment(new ScratchDataHome);

}  // namespace
