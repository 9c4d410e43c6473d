// The application's name from the module's file, where the platform tells module names.
#include <gtest/gtest.h>

#include <string>

#include "framework/afxwin.h"
#include "RunEntry.h"

namespace {

class NamelessApp : public CWinApp {
public:
    BOOL InitInstance() override { return FALSE; }
};

class NamedApp : public CWinApp {
public:
    NamedApp() : CWinApp("Given Name") {}
    BOOL InitInstance() override { return FALSE; }
};

TEST(CWinAppModuleNameTest, TheNameIsTheModulesFileNameWithoutDirectoryAndExtension) {
    char path[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameA(NULL, path, sizeof(path)), 0u);
    std::string name = path;
    name = name.substr(name.find_last_of("\\/") + 1);
    name = name.substr(0, name.rfind('.'));
    ASSERT_FALSE(name.empty());
    {
        NamelessApp app;
        EXPECT_EQ(RunEntry(), 0);
        ASSERT_NE(app.m_pszAppName, nullptr);
        EXPECT_EQ(std::string(app.m_pszAppName), name);
        EXPECT_EQ(std::string(app.m_pszExeName), name);
    }
    {
        NamedApp app;
        EXPECT_EQ(RunEntry(), 0);
        EXPECT_EQ(std::string(app.m_pszAppName), "Given Name");
        EXPECT_EQ(std::string(app.m_pszExeName), name);
    }
}

}  // namespace
