// The tests read the drawing layer's record of its calls, which the program
// itself keeps off: it is on for every test of this binary.
#include <gtest/gtest.h>

#include "../../platform/gdi/gdi.h"

namespace gdi_call_log_test {

struct RecordCalls : ::testing::Environment {
    void SetUp() override { gdi_call_log_enable(true); }
};
::testing::Environment* const record_calls = ::testing::AddGlobalTestEnvironment(new RecordCalls);

}  // namespace gdi_call_log_test
