// Test entry point: ACE's object manager is started and stopped around the tests, as an
// embedding program does around its use of the library.
#include <ace/Init_ACE.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ACE::init();
    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    ACE::fini();
    return rc;
}
