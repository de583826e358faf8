// The package as the host loads it: by file name with dlopen, the entry found by its plain
// name, and the unit state at its load values.
#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <memory>

#include "support/screen_fixture.h"

namespace {

using fixture::ScreenTest;

void* Package() {
    void* handle = dlopen("libPKG_ATE01500.so", RTLD_NOW | RTLD_GLOBAL);
    if (!handle)
        ADD_FAILURE() << dlerror();
    return handle;
}

// Run in a process of its own, where nothing has touched the package yet.
int LoadValuesOfAFreshPackage() {
    void* handle = Package();
    if (!handle)
        return 2;
    for (const char* name : {"boPrimVez", "boStCriado", "boActive", "boCancel", "frmAlteraPlano"})
        if (!dlsym(handle, name))
            return 3;
    const bool loaded = boPrimVez && !boStCriado && !boActive && !boCancel && !boMudouEquip &&
                        !frmAlteraPlano && StLocalCriacao.empty() && !frmOrig &&
                        stNrHrLimPrev.empty() && stSomaHora.empty() && doQtAnterior == 0 &&
                        ValorAnt.IDBREAKGERA.empty() && ValorAnt.HRPREVDECPV.empty() &&
                        !objVooTrecho;
    return loaded && unitState == TUnitState{} ? 0 : 4;
}

TEST(PackageLoadTest, TheUnitStateStartsAtItsLoadValues) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(LoadValuesOfAFreshPackage()), ::testing::ExitedWithCode(0), "");
}

class ExportTest : public ScreenTest {};

TEST_F(ExportTest, ResettingTheUnitStateBringsEveryMemberBackToItsLoadValue) {
    ASSERT_TRUE(Application->RunUserAction([&] { IniProc(Variant()); })) << Errors();
    ASSERT_NE(frmAlteraPlano, nullptr);
    ASSERT_FALSE(boPrimVez);
    stNrHrLimPrev = "0130";
    stSomaHora = "0200";
    ValorAnt = {"2", "0930"};
    doQtAnterior = 3;
    boCancel = boMudouEquip = true;
    objVooTrecho = std::make_shared<TVOOTRECHO>();
    frmAlteraPlano->Close();
    Application->FreeReleasedForms();
    ASSERT_FALSE(unitState == TUnitState{});
    ResetUnitState();
    EXPECT_TRUE(unitState == TUnitState{});
    EXPECT_TRUE(boPrimVez);
    EXPECT_FALSE(boActive);
    EXPECT_EQ(frmOrig, nullptr);
}

TEST_F(ExportTest, TheHostFindsIniProcByItsPlainNameAndOpensTheScreen) {
    void* handle = Package();
    ASSERT_NE(handle, nullptr);
    auto entry = reinterpret_cast<TIniProc>(dlsym(handle, "IniProc"));
    ASSERT_NE(entry, nullptr) << dlerror();
    EXPECT_EQ(entry, &IniProc);
    // The package keeps its inner workings to itself: FormOrigem() has external linkage inside
    // the package but is not part of its interface. The mangled names are checked to name
    // the functions meant, so a misspelling cannot pass for a hidden symbol.
    struct Symbol {
        const char *mangled, *demangled;
        bool exported; // the exported one shows the names are looked up as the host would
    };
    const Symbol symbols[] = {
        {"_Z10FormOrigemv", "FormOrigem()", false},
        {"_Z14ResetUnitStatev", "ResetUnitState()", true},
    };
    for (const Symbol& s : symbols) {
        SCOPED_TRACE(s.mangled);
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> name(
            abi::__cxa_demangle(s.mangled, nullptr, nullptr, &status), std::free);
        ASSERT_EQ(status, 0);
        EXPECT_STREQ(name.get(), s.demangled);
        EXPECT_EQ(dlsym(handle, s.mangled) != nullptr, s.exported);
    }

    ASSERT_TRUE(Application->RunUserAction([&] { entry(Variant()); })) << Errors();
    ASSERT_NE(frmAlteraPlano, nullptr);
    EXPECT_EQ(frmAlteraPlano->Caption(), "Alteração do Plano de Vôo");
    EXPECT_TRUE(boStCriado);
}

} // namespace
