// Fixture databases written as record text into a temporary folder, a browser view built on one
// in a headless window, and readers of what its list and menus show.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/controls/ControllerTestSupport.h"
#include "framework/PContext.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "framework/TempFolder.h"
#include "music/AttributeList.h"
#include "music/Database.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIStringItem.h"
#include "ui/controls/UIMenuField.h"

#include "DatabaseView.h"

// Records from lines of record text (name="A"; group=G; style=rock); the name comes from
// "name", the payload is the record's index in the file. Never saved.
class FixtureDB : public Database {
public:
	FixtureDB(const std::string& path, const std::vector<std::string>& lines, uint32 flags) :
		Database(Written(path, lines).c_str(), flags | kDBNoAutoSave)
	{
		InitAndLoad();
	}
	~FixtureDB() override { Close(); }

	int32 ParseRecord(DBRecord* record, RecordFile* reader) override
	{
		const int32 result = Database::ParseRecord(record, reader);
		if (record->fTags != nullptr)
			record->fTags->GetString("name", record->fName);
		record->fPayload = new int32(fParsed++);
		UpdateGroupPath(record);
		return result;
	}
	void DeletePayload(DBRecord* record) override
	{
		delete static_cast<int32*>(record->fPayload);
		record->fPayload = nullptr;
	}

	DBRecord* Named(const char* name) const
	{
		for (int32 i = 0; i < CountRecords(); i++) {
			if (strcmp(RecordAt(i)->fName, name) == 0)
				return RecordAt(i);
		}
		return nullptr;
	}

private:
	static std::string Written(const std::string& path, const std::vector<std::string>& lines)
	{
		FILE* file = fopen(path.c_str(), "w");
		if (file != nullptr) {
			fputs("#Fixture\n", file);
			for (const std::string& line : lines)
				fprintf(file, "%s\n", line.c_str());
			fclose(file);
		}
		return path;
	}

	int32 fParsed = 0;
};

// The rows of a list as "text" indented by two blanks a level, group rows in brackets.
inline std::vector<std::string> ShownRows(const UIList* list)
{
	std::vector<std::string> rows;
	for (int32 i = 0; i < list->CountItems(); i++) {
		const UIListItem* row = list->ItemAt(i);
		const auto* text = dynamic_cast<const UIStringItem*>(row);
		std::string line(2 * (size_t)row->Level(), ' ');
		const std::string shown = text != nullptr ? text->Text() : "<element>";
		line += row->Data() == nullptr && text != nullptr ? "[" + shown + "]" : shown;
		if (row->IsSelected())
			line += " *";
		rows.push_back(line);
	}
	return rows;
}

// The names of the records in the list's order, one per record row.
inline std::vector<std::string> RecordOrder(const UIList* list)
{
	std::vector<std::string> names;
	for (int32 i = 0; i < list->CountItems(); i++) {
		const DBRecord* record = static_cast<const DBRecord*>(list->ItemAt(i)->Data());
		if (record != nullptr)
			names.push_back(record->fName);
	}
	return names;
}

// The owner of a view: every message the view sends it, in order.
class RecordingContext : public Context {
public:
	RecordingContext() : Context(nullptr, "owner", false) {}
	bool MessageReceived(PMessage* message) override
	{
		fMessages.emplace_back(*message);
		return true;
	}
	std::vector<PMessage> fMessages;
};

// Waits for an edit box to open in the window, types text into it and ends it with Enter (or
// Escape); returns when the box has closed. The box is a layer above the layers shown before.
inline void TypeIntoEditBox(HeadlessWindow& headless, const std::string& text, bool accept,
	int32 layersBefore = 0)
{
	UIWindow* window = headless.Get();
	ASSERT_TRUE(WaitUntil([&] { return window->OpenEditBox() != nullptr; }));
	ASSERT_TRUE(WaitUntil([&] {
		if (!window->LockHierarchy())
			return false;
		const bool shown = window->CountLayers() > layersBefore;
		window->UnlockHierarchy();
		return shown;
	}));
	// The box opens with its text selected: what is typed replaces it.
	for (char c : text) {
		PlatEvent key;
		key.type = kPlatEventKeyDown;
		key.key = (unsigned char)c;
		snprintf(key.text, sizeof(key.text), "%c", c);
		headless.Native()->Inject(key);
		headless.Native()->WaitUntilIdle();
	}
	PlatEvent end;
	end.type = kPlatEventKeyDown;
	end.key = accept ? kPlatKeyReturn : kPlatKeyEscape;
	headless.Native()->Inject(end);
	ASSERT_TRUE(WaitUntil([&] { return window->OpenEditBox() == nullptr; }));
}

// A view built in a headless window: a container with a header row of three children (the
// third the placeholder of the options field), as a browser panel builds it.
// Runs work on the window's looper thread, holding its lock as a handler does, and returns at
// once: the work may wait in an edit box that the test then types into.
inline void RunOnLooper(UIWindow* window, std::function<void()> work)
{
	auto* job = new std::function<void()>(std::move(work));
	PMessage message(FourCC('j', 'o', 'b', '!'));
	message.SetCallback(
		[](void* cookie, PMessage*) {
			auto* run = static_cast<std::function<void()>*>(cookie);
			(*run)();
			delete run;
			return true;
		},
		job);
	ASSERT_EQ(window->PostMessage(&message), P_OK);
}

// Waits until the window's looper has handled everything posted to it so far.
inline void SyncLooper(UIWindow* window)
{
	PMessage reply;
	(void)window->PostWhat(FourCC('s', 'y', 'n', 'c'), nullptr, &reply);
}

class ViewTest : public ControllerTest {
protected:
	void TearDown() override
	{
		Destroy();
		fDatabase.reset();
		ControllerTest::TearDown();
	}

	FixtureDB* Load(const std::vector<std::string>& lines, uint32 flags = 0)
	{
		Destroy();
		fDatabase.reset(new FixtureDB(fFolder / "fixture.txt", lines, flags));
		return fDatabase.get();
	}

	DatabaseView* Build(uint32 viewFlags, const char* group, const char* sort,
		const PMessage* saved = nullptr, uint32 selectWhat = FourCC('S', 'e', 'l', 'S'))
	{
		Destroy();
		EXPECT_TRUE(Window()->LockHierarchy());
		fContainer = new UIElement(PRect(0, 0, 240, 400), "root", 0, 60, 500, 1, 4096, 1, 0.5f);
		UIElement* header = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
		header->AddChildren(new UIElement(PRect(0, 0, 20, 20), "close", 0, 20, 20, 20, 20, -2, 0),
			new UIElement(PRect(0, 0, 20, 20), "title", 0, 1, 4096, 1, 4096, -2, 0.5f),
			new UIElement(PRect(0, 0, 32, 20), "placeholder", 0, 32, 32, 20, 20, -2, 0));
		fContainer->AddChild(header);
		fView = CreateDatabaseView(fDatabase.get(), viewFlags, Window(), fContainer, &fOwner, 240,
			FourCC('A', 'd', 'd', 'R'), FourCC('E', 'd', 'i', 'R'), selectWhat, group, sort,
			nullptr, saved);
		Window()->RootElement()->AddChild(fContainer);
		fContainer->MoveTo(PPoint(0, 0), false);
		fContainer->ResizeTo(240, 400, false);
		fContainer->CalcSizeLimits(true);
		fContainer->Layout(240, 400, false);
		Window()->UnlockHierarchy();
		Headless().Idle();
		return fView;
	}

	void Destroy()
	{
		if (fView == nullptr)
			return;
		DestroyDatabaseView(fView);
		fView = nullptr;
		EXPECT_TRUE(Window()->LockHierarchy());
		Window()->RootElement()->RemoveChild(fContainer);
		Window()->UnlockHierarchy();
		delete fContainer;
		fContainer = nullptr;
	}

	// Runs the command on the window's looper thread, as a posted menu entry or button is.
	void Command(uint32 what, const char* name = nullptr, int32 style = -1)
	{
		PMessage message(fView->command);
		message.what = what;
		if (name != nullptr)
			message.AddString("name", name);
		if (style >= 0)
			message.AddInt32("style", style);
		PMessage reply;
		ASSERT_EQ(Window()->PostMessage(&message), P_OK);
		(void)Window()->PostWhat(FourCC('s', 'y', 'n', 'c'), nullptr, &reply);
		Headless().Idle();
	}

	// Runs work on the test's thread as a handler of the window's looper runs, holding the
	// looper's lock and the hierarchy lock the window thread lays out and paints under.
	void AsHandler(const std::function<void()>& work)
	{
		ASSERT_TRUE(Window()->Lock());
		{
			UIHierarchyLocker locker(Window());
			work();
		}
		Window()->Unlock();
	}

	// Selects rows as clicks would, with the callbacks the list makes.
	void SelectRows(const std::vector<std::string>& names)
	{
		UIList* list = fView->recordList;
		for (size_t n = 0; n < names.size(); n++) {
			for (int32 i = 0; i < list->CountItems(); i++) {
				const DBRecord* record = static_cast<const DBRecord*>(list->ItemAt(i)->Data());
				if (record != nullptr && names[n] == record->fName) {
					AsHandler([&] { list->HandleItemMouseDown(list->ItemAt(i), n > 0, true); });
					break;
				}
			}
		}
	}

	void OnLooper(std::function<void()> work) { RunOnLooper(Window(), std::move(work)); }
	// Waits for everything posted so far to be handled.
	void Sync()
	{
		SyncLooper(Window());
		Headless().Idle();
	}
	void TypeIntoBox(const std::string& text, bool accept = true)
	{
		TypeIntoEditBox(Headless(), text, accept);
		Sync();
	}

	std::vector<std::string> Rows() const { return ShownRows(fView->recordList); }
	std::vector<std::string> Records() const { return RecordOrder(fView->recordList); }

	TempFolder fFolder;
	std::unique_ptr<FixtureDB> fDatabase;
	RecordingContext fOwner;
	UIElement* fContainer = nullptr;
	DatabaseView* fView = nullptr;
};

// The labels of a menu, separators as "-", marked entries starred, submenus in brackets.
inline std::string MenuOutline(const PMenu* menu)
{
	return Outline(menu);
}
