#include "geo_test_support.h"

VYRX_DEFINE_FULL_MEMBERS(GeoTestMesh, VyDbEntity, 1u);

namespace {
// The run-time registry lives for the whole test program and is torn down
// once at the end, so that leak checking sees only real leaks.
class RegistryEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (vyrxSysRegistry()->at(L"ClassDictionary"))
            vyRxClassUninitialize();
    }
};
const ::testing::Environment* const gRegistryEnvironment =
    ::testing::AddGlobalTestEnvironment(new RegistryEnvironment());
} // namespace
