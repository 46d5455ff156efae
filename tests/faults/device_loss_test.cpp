// The device unplugged while the program holds its port.

#include <cerrno>

#include "error_output.h"
#include "fault_test.h"
#include "line.h"
#include "private_case.h"
#include "recorded_form.h"

namespace qm47::test {
namespace {

using DeviceLossTest = FaultTest;

TEST_F(DeviceLossTest, SendFailsVisiblyAndANewDeviceAtTheSamePlaceOpensAfterClose) {
  RunWithPrivatePort(LockFolder::Private, [](PrivatePort& port) {
    RecordedForm form;
    ASSERT_EQ(form.Click(form->buOpenConnection), kNoMessage);
    ASSERT_EQ(form.Click(form->buSendX), kNoMessage);
    ASSERT_EQ(BytesReceived(port.Device()), "X") << "the line must work before it is cut";

    port.Unplug();
    std::string said;
    {
      const ErrorOutputCapture errors;
      EXPECT_EQ(form.Click(form->buSendY), kUnableToSend);
      said = errors.Text();
    }
    // What the user reads in the terminal or the journal: that the device
    // is gone, and that only a new connection helps.
    EXPECT_EQ(said, std::string(program_invocation_short_name) +
                        ": cannot send to COM1 (/dev/ttyS0): the device is gone (Input/output error); plug the "
                        "adapter back in, then close the connection and open it again\n");
    EXPECT_EQ(form.Click(form->buCloseConnection), kNoMessage);

    port.PlugInNew();
    ASSERT_EQ(form.Click(form->buOpenConnection), kNoMessage) << "the old line must not keep the port";
    EXPECT_EQ(form.Click(form->buSendX), kNoMessage);
    EXPECT_EQ(BytesReceived(port.Device()), "X");
  });
}

}  // namespace
}  // namespace qm47::test
