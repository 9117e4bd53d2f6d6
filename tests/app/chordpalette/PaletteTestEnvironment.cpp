// Every chord palette test runs with the toolkit's window services (themes, help tips, edit
// boxes) and the controls' menu presenter.
#include <gtest/gtest.h>

#include "ui/controls/UIPopupMenu.h"
#include "ui/core/UIToolkitServices.h"

namespace {

class PaletteEnvironment : public testing::Environment {
public:
	void SetUp() override
	{
		InstallToolkitServices();
		UIControlsInit();
	}
};

testing::Environment* const sEnvironment =
	testing::AddGlobalTestEnvironment(new PaletteEnvironment);

}  // namespace
