// Where the real program's "Mixer" page stands in its window, measured on the same editor on
// the headless backend, which lays the page out the same with the same fonts.
#pragma once

#include "app/controls/UISliderControl.h"
#include "ui/containers/UITabGroup.h"
#include "ui/controls/UIAudioPeakView.h"

#include "SoundTestSupport.h"

// Where the page's parts stand in the window, as the editor lays them out: the Mixer tab, the
// master meter's bars and the master slider.
struct MixerGeometry {
	PPoint tab;
	PRect meter;
	PRect slider;
};

// The same editor on the headless backend, with the same fonts, lays the page out the same.
inline bool MeasureMixer(MixerGeometry* geometry)
{
	HeadlessProgram program;
	if (!program.Start())
		return false;
	EditorWindow* editor = program.Editor();
	UIWindow* window = editor->Window();
	RunOnLooper(window, [&] {
		UIHierarchyLocker locker(window);
		editor->MainTabGroup()->SelectTab(kPageMixer);
		window->Relayout(1);
	});
	UIHierarchyLocker locker(window);
	UITabGroup* tabs = editor->MainTabGroup();
	bool found = false;
	for (float x = 0; x < 800 && !found; x += 2) {
		if (tabs->TabAtPoint(PPoint(x + 6, tabs->Frame().top + 8)) == kPageMixer) {
			geometry->tab = PPoint(x + 12, tabs->Frame().top + 8);
			found = true;
		}
	}
	geometry->meter = editor->Mixer().MasterMeter()->MeterRect();
	geometry->slider = editor->Mixer().Column()->ChildAt(2)->ChildAt(0)->Frame();
	return found;
}
