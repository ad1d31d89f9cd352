#pragma once
// A save store in a fresh temporary folder, with the staged assets (key material, resources
// and the initial pair) of this build.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "engine/app.h"
#include "engine/atomic_file.h"
#include "engine/log.h"
#include "game/data/g.h"
#include "game/model/character.h"
#include "game/online/keys.h"
#include "game/save/db_controller.h"
#include "game/save/fatal_stop.h"
#include "game/save/save_folders.h"

class SaveStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::SetLogQuiet(true);
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() /
               ("th-save-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
        SaveFolders::persistentData = dir_;
        SaveFolders::assets = TH_BIN_DIR "/assets";
        ResetFatalStop();
        G::CreateState();
        NewController();
    }
    void TearDown() override {
        ResetFatalStop();
        G::D.reset();
        std::filesystem::remove_all(dir_);
    }

    // A new controller over the same files, as a new start makes.
    void NewController() {
        G::D = std::make_shared<DbController>();
        G::D->SetPsw(GetKey(1));
    }
    // The first-run steps of start-up: copy the shipped pair, upgrade, load.
    void StartFresh() {
        ASSERT_TRUE(G::D->IfFirstPlay());
        G::D->CopyDb();
        G::D->FixTables();
        G::D->LoadTables();
    }
    // A later start on the same files with cleared memory.
    void Restart() {
        G::CreateState();
        NewController();
        G::D->FixTables();
        G::D->LoadTables();
    }

    eng::Bytes Main() const { return eng::ReadWholeFile(G::D->MainPath()).value_or(eng::Bytes{}); }
    eng::Bytes Integrity() const { return eng::ReadWholeFile(G::D->IntegrityPath()).value_or(eng::Bytes{}); }
    void WriteMain(const eng::Bytes& b) const { eng::WriteFileAtomic(G::D->MainPath(), b); }

    // Runs f, which must end in the fatal stop with this message; the stop is then reset so the
    // test can look at the files.
    static void ExpectStop(const std::function<void()>& f, const std::string& message) {
        try {
            f();
            ADD_FAILURE() << "no fatal stop, expected: " << message;
        } catch (const eng::FatalStop& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        ResetFatalStop();
    }

    std::filesystem::path dir_;
};
