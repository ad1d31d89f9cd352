// The trust store the requests share: built once, built again when the extra CA file's path or
// bytes change, and trusting exactly the system's roots plus that file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/atomic_file.h"
#include "engine/http_client.h"
#include "server/service.h"
#include "tests/scenario/fake_server.h"

using gametest::FakeServer;

namespace {

namespace fs = std::filesystem;

eng::HttpCall Send(const FakeServer& server) {
    return eng::HttpCall::PostForm({"127.0.0.1", server.Port()}, server::kEndpointPath, {{"data", "x"}});
}

// True when the server's answer arrived (its certificate was trusted).
bool Reached(eng::HttpCall& call) {
    while (!call.Done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    eng::HttpResult r = call.Take();
    return !r.transportError && r.body == "answer";
}

bool Reached(const FakeServer& server) {
    eng::HttpCall call = Send(server);
    return Reached(call);
}

class TrustStore : public ::testing::Test {
protected:
    TrustStore() {
        a.Reply({200, "answer"});
        b.Reply({200, "answer"});
    }
    ~TrustStore() override {
        eng::HttpSettings::extraCaFile = saved;
        std::error_code ec;
        fs::remove(copy, ec);
    }
    const std::string saved = eng::HttpSettings::extraCaFile;
    FakeServer a;
    FakeServer b;
    const fs::path copy = a.CertFile().string() + ".copy";
};

}  // namespace

TEST_F(TrustStore, RequestsShareOneStoreUntilTheExtraCaFileChanges) {
    eng::HttpSettings::extraCaFile = a.CertFile().string();
    const int built = eng::HttpCall::TrustStoresBuilt();
    std::vector<eng::HttpCall> calls;
    for (int i = 0; i < 4; ++i) calls.push_back(Send(a));  // at once, on threads of their own
    for (eng::HttpCall& call : calls) EXPECT_TRUE(Reached(call));
    EXPECT_TRUE(Reached(a));
    EXPECT_FALSE(Reached(b)) << "only the extra CA file is trusted besides the system's roots";
    EXPECT_EQ(eng::HttpCall::TrustStoresBuilt(), built + 1);

    eng::HttpSettings::extraCaFile = b.CertFile().string();
    EXPECT_TRUE(Reached(b));
    EXPECT_FALSE(Reached(a)) << "the old CA is not kept";
    EXPECT_EQ(eng::HttpCall::TrustStoresBuilt(), built + 2);

    // The same path rewritten with another certificate.
    fs::copy_file(a.CertFile(), copy);
    eng::HttpSettings::extraCaFile = copy.string();
    EXPECT_TRUE(Reached(a));
    eng::WriteFileDurable(copy, *eng::ReadWholeFile(b.CertFile()));
    EXPECT_TRUE(Reached(b));
    EXPECT_FALSE(Reached(a));
    EXPECT_EQ(eng::HttpCall::TrustStoresBuilt(), built + 4);

    eng::HttpSettings::extraCaFile.clear();
    EXPECT_FALSE(Reached(a)) << "a self-signed server is not among the system's roots";
}
