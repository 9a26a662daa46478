/*
 * Gives tests a freshly started registry, a way to read the debugger output and an object that
 * reports its own destruction. The fixture starts the registry before each test body and shuts it
 * down afterwards, so pointers obtained through its look-up helpers must not be kept beyond the
 * test. The helpers look the entry up again on each call and need a running registry.
 */
#pragma once
// Shared fixture pieces of the run-time class library tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VyRxFramework.h"
#include "vyplat/Debug.h"

// The registry started for each test and shut down after it.
class VyRxStartedTest : public ::testing::Test {
protected:
    void SetUp() override { vyRxClassInitialize(); }
    void TearDown() override { vyRxClassUninitialize(); }

    static VyRxDictionary* registry() { return vyrxSysRegistry(); }
    static VyRxDictionary* classes()
    {
        return VyRxDictionary::cast(vyrxSysRegistry()->at(L"ClassDictionary"));
    }
    static VyRxClass* classNamed(const wchar_t* name)
    {
        VyRxDictionary* dict = classes();
        return dict ? VyRxClass::cast(dict->at(name)) : nullptr;
    }
    static VyEdCommandStack* commandStack()
    {
        return VyEdCommandStack::cast(vyrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
    }
    static VyEditor* editor() { return VyEditor::cast(vyrxSysRegistry()->at(L"VyEditor")); }
    static VyRxDynamicLinker* linker()
    {
        return VyRxDynamicLinker::cast(vyrxSysRegistry()->at(L"DynamicLinker"));
    }
};

// Collects the debugger output while it lives.
class DebugCapture {
public:
    DebugCapture()
    {
        // The sink holds this, so the capture has to be destroyed before anything else could call
        // it. Nested captures must end in reverse order, as each one puts back the sink it found.
        mPrevious =
            vyplat::setDebugSink([this](const std::wstring& line) { mLines.push_back(line); });
    }
    ~DebugCapture() { vyplat::setDebugSink(mPrevious); }

    const std::vector<std::wstring>& lines() const { return mLines; }
    bool contains(const std::wstring& part) const { return count(part) > 0; }
    // Counts lines, not occurrences: a line that holds part twice adds one.
    int count(const std::wstring& part) const
    {
        int n = 0;
        for (const auto& l : mLines)
            if (l.find(part) != std::wstring::npos)
                ++n;
        return n;
    }
    // Position of the first line holding part, -1 when none.
    int indexOf(const std::wstring& part) const
    {
        for (size_t i = 0; i < mLines.size(); ++i)
            if (mLines[i].find(part) != std::wstring::npos)
                return static_cast<int>(i);
        return -1;
    }
    void clear() { mLines.clear(); }

private:
    std::vector<std::wstring> mLines;
    vyplat::DebugSink mPrevious;
};

// An object that counts its destructions.
class CountedObject : public VyRxObject {
public:
    // The counter belongs to the caller and must outlive the object, whose destructor writes to
    // it.
    explicit CountedObject(int* deaths) : mDeaths(deaths) {}
    ~CountedObject() override { ++*mDeaths; }

private:
    int* mDeaths;
};
