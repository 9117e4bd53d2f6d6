// The plug-in library: the standard folders' plug-in files, each probed once and remembered.
#include "VstLibrary.h"

#include <algorithm>
#include <cstdlib>

#include "framework/PList.h"
#include "framework/PMessage.h"
#include "platform/PlatFile.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"

namespace {

// A settings message of another version may hold anything: no more files than a folder tree
// of plug-ins plausibly has.
constexpr int32 kMaxRememberedFiles = 4096;

// The result points into path's own buffer, so it lives no longer than that string. "/a/b.so"
// gives "b.so"; a path without a slash comes back whole.
const char* _FileNamePart(const std::string& path)
{
	const size_t slash = path.rfind('/');
	return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

// Replaces whatever was remembered before; a null message leaves nothing remembered, so the next
// Scan probes each file it finds.
void VstLibrary::ReadRemembered(const PMessage* stored)
{
	fRemembered.clear();
	if (stored == nullptr)
		return;
	for (int32 i = 0; i < kMaxRememberedFiles; i++) {
		const char* path = stored->GetString("path", i);
		if (path == nullptr)
			break;
		VstLibraryFile file;
		file.path = path;
		// A dropped entry still uses up its index, so the entries after it keep matching their own
		// fields.
		if (stored->FindInt64("size", &file.size, i) != P_OK
			|| stored->FindInt64("date", &file.modified, i) != P_OK
			|| stored->FindInt32("status", &file.status, i) != P_OK)
			continue;
		(void)stored->FindInt32("id", &file.uniqueID, i);
		const char* name = stored->GetString("name", i);
		const char* info = stored->GetString("info", i);
		file.name = name != nullptr ? name : "";
		file.info = info != nullptr ? info : "";
		// The flag counts only beside a loaded status, so a message that contradicts itself cannot
		// turn a failed file into an instrument.
		file.instrument = file.status == kVstStatusLoaded && stored->GetBool("instrument", i);
		fRemembered.push_back(file);
	}
}

// Writes the files of the last Scan, not those read by ReadRemembered: before a Scan there is
// nothing to write and the message ends up empty.
void VstLibrary::WriteRemembered(PMessage* stored) const
{
	if (stored == nullptr)
		return;
	stored->MakeEmpty();
	// Every field once per file, so that the index of one matches the others'.
	for (const VstLibraryFile& file : fFiles) {
		stored->AddString("path", file.path.c_str());
		stored->AddInt64("size", file.size);
		stored->AddInt64("date", file.modified);
		stored->AddInt32("status", file.status);
		stored->AddBool("instrument", file.instrument);
		stored->AddInt32("id", file.uniqueID);
		stored->AddString("name", file.name.c_str());
		stored->AddString("info", file.info.c_str());
	}
}

// The pointer leads into fRemembered and holds until that list changes; Scan replaces the list
// only after its last lookup.
const VstLibraryFile* VstLibrary::_Remembered(const std::string& path) const
{
	for (const VstLibraryFile& file : fRemembered) {
		if (file.path == path)
			return &file;
	}
	return nullptr;
}

void VstLibrary::Scan(const std::vector<std::string>& folders, const std::string& instrumentFolder,
	const std::atomic<bool>* cancel)
{
	fFiles.clear();
	std::vector<std::string> searched;
	for (std::string folder : folders) {
		// "/usr/lib/vst//" becomes "/usr/lib/vst", so that two spellings of a folder compare equal
		// below; a lone "/" is kept.
		while (folder.size() > 1 && folder.back() == '/')
			folder.pop_back();
		if (folder.empty() || std::find(searched.begin(), searched.end(), folder) != searched.end())
			continue;
		searched.push_back(folder);
		PList paths;
		VstHost::FindPluginFiles(folder.c_str(), kVstScanDepth, &paths);
		for (int32 i = 0; i < paths.CountItems(); i++) {
			// The list hands over allocated strings: each is copied and freed at once, before any
			// of the exits below.
			std::string path(static_cast<const char*>(paths.ItemAt(i)));
			free(paths.ItemAt(i));
			// Folders may lie inside one another, so the same path can turn up under two of them.
			const bool seen = std::any_of(fFiles.begin(), fFiles.end(),
				[&](const VstLibraryFile& file) { return file.path == path; });
			// After a cancel the loop runs on without probing, because the remaining paths still
			// have to be freed.
			if (seen || (cancel != nullptr && cancel->load()))
				continue;
			VstLibraryFile file;
			file.path = path;
			if (!PlatFileStamp(path.c_str(), &file.size, &file.modified))
				continue;
			const VstLibraryFile* remembered = _Remembered(path);
			// What loaded is settled only with its instrument file; an effect or a broken
			// file is settled by its probe.
			const bool settled = remembered != nullptr
				&& (remembered->status != kVstStatusLoaded
					|| (remembered->instrument
						&& PlatEntryKindOf(
							   (instrumentFolder + "/" + _FileNamePart(path) + ".mvINST").c_str())
							== kPlatFileEntry));
			// An instrument whose file could not be written has the loaded status without the
			// instrument flag, so it is not settled and gets probed again at each scan.
			if (settled && remembered->size == file.size && remembered->modified == file.modified) {
				file = *remembered;
				file.probed = false;
				fFiles.push_back(file);
				continue;
			}
			VstProbeResult probe;
			file.status =
				VstHost::ProbeInChild(path.c_str(), &probe, kVstProbeWriteInstrumentFile, cancel);
			// The result of a probe during which the cancel came is thrown away, so that an
			// interrupted probe is not remembered as a failure.
			if (cancel != nullptr && cancel->load())
				continue;
			file.probed = true;
			file.instrument =
				file.status == kVstStatusLoaded && probe.isInstrument && probe.wroteInstrumentFile;
			// Changed only after the instrument flag was worked out, which needs the loaded
			// status. From here on a loaded status without the flag means a missing instrument
			// file, as LeftOutReason reads it.
			if (file.status == kVstStatusLoaded && !probe.isInstrument)
				file.status = kVstStatusIsEffect;
			file.uniqueID = probe.uniqueID;
			if (file.instrument) {
				file.name = probe.effectName;
				file.info = probe.info;
			}
			fFiles.push_back(file);
		}
	}
	// After a cancelled scan this holds only the files reached, so the others are probed anew next
	// time.
	fRemembered = fFiles;
}

int32 VstLibrary::CountInstruments() const
{
	return (int32)std::count_if(fFiles.begin(), fFiles.end(),
		[](const VstLibraryFile& file) { return file.instrument; });
}

std::string VstLibrary::LeftOutReason(const VstLibraryFile& file)
{
	const std::string name = file.path;
	switch (file.status) {
		case kVstStatusIsEffect:
			return name + ": an effect, not an instrument";
		case kVstStatusCrashed:
			return name + ": crashed or hung while it was loaded";
		case kVstStatusLoaded:
			return name + ": its instrument file could not be written";
		default:
			return name + ": not a VST plug-in that loads (no library, entry point or effect)";
	}
}
