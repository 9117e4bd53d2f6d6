// Every browser test runs with the toolkit's window services and the controls' menu presenter.
#include <gtest/gtest.h>

#include "ui/controls/UIPopupMenu.h"
#include "ui/core/UIToolkitServices.h"

namespace {

class BrowserEnvironment : public testing::Environment {
public:
	void SetUp() override
	{
		InstallToolkitServices();
		UIControlsInit();
	}
};

testing::Environment* const sEnvironment =
	testing::AddGlobalTestEnvironment(new BrowserEnvironment);

}  // namespace
