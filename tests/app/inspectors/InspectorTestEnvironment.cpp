// Every inspector panel test runs with the toolkit's window services, the controls' menu
// presenter and the fonts the control tests pin.
#include <gtest/gtest.h>

#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/UIPopupMenu.h"
#include "ui/core/UIToolkitServices.h"

namespace {

class InspectorEnvironment : public testing::Environment {
public:
	void SetUp() override
	{
		InstallToolkitServices();
		UIControlsInit();
		PinControlTestFonts();
	}
};

testing::Environment* const sEnvironment =
	testing::AddGlobalTestEnvironment(new InspectorEnvironment);

}  // namespace
