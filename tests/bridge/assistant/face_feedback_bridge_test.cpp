// Face certification and feedback through the bridge, from Qt types, over
// core objects that answer from another thread: every operation converts
// its arguments, answers once on the GUI thread, and a throw of the core
// (an exception object or any other value) comes back as one failure.
#include <gtest/gtest.h>

#include <QThread>
#include <map>
#include <stdexcept>
#include <thread>

#include "account.h"
#include "bridge/assistant/wan_face_feedback.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "driver/error/error.h"
#include "driver/queue/cancel_items.h"
#include "src/mail_common/push/push_interfaces.h"
#include "tests/bridge/bridge_test_support.h"

namespace bridge_face_feedback {

using quenrak::test::Heard;
using quenrak::test::runQtUntil;
using quenrak::test::runTable;

// Face double that records the text arguments and then answers or throws. The user argument is not
// recorded, so these tests say nothing about how it is converted.
class RecordingFace final : public zorvel_gen::FaceAuth {
public:
    std::vector<std::string> texts;
    bool throwNext = false;
    // A throw of something that is not an exception object.
    bool throwPlainNext = false;
    // Throws an int, which a handler for std::exception does not catch; the bridge needs a
    // catch-all as well to turn it into a failure. The flag is cleared first, so one arming gives
    // one throw.
    void throwIfAsked() {
        if (throwPlainNext) {
            throwPlainNext = false;
            throw 7;
        }
    }
    // Shared ending of the three operations that take a FaceInitCallback. Both throws happen on
    // the caller's thread before the worker starts, because an exception leaving a std::thread
    // function would end the process.
    void answer(const std::shared_ptr<zorvel_gen::FaceInitCallback>& callback) {
        throwIfAsked();
        if (throwNext) {
            throwNext = false;
            throw std::runtime_error("face broke");
        }
        // Gives two answers on purpose: the good one with code 0, then a late one with code 9 that
        // the bridge must drop. The join keeps them in that order and has both given before the
        // operation returns.
        std::thread([callback] {
            callback->call({"app", "sig", "par"}, 0, "");
            callback->call({}, 9, "late");
        }).join();
    }
    void BindUser(const std::shared_ptr<zorvel_gen::User>&, const std::string& certNo, const std::string& name,
                  const std::shared_ptr<zorvel_gen::FaceInitCallback>& callback) override {
        // The texts are stored before answer() runs, so they are recorded even when the call goes
        // on to throw.
        texts = {certNo, name};
        answer(callback);
    }
    void UnbindUser(const std::shared_ptr<zorvel_gen::User>&,
                    const std::shared_ptr<zorvel_gen::FaceInitCallback>& callback) override {
        // Clears the record, so an empty list afterwards shows that this operation ran and that
        // nothing is left from an earlier one.
        texts = {};
        answer(callback);
    }
    void Verify(const std::shared_ptr<zorvel_gen::User>&, const std::string& result,
                const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override {
        texts = {result};
        // Verify has a different callback type and so does not go through answer(): it honours the
        // plain throw but ignores throwNext, and it answers once, synchronously.
        throwIfAsked();
        callback->call(0, "", "");
    }
    void InitFaceCert(const std::string& email, const std::string& deviceId,
                      const std::shared_ptr<zorvel_gen::FaceInitCallback>& callback) override {
        texts = {email, deviceId};
        answer(callback);
    }
};

// Feedback double in which each upload takes a different path: synchronous success, failure from
// another thread, and a throw.
class RecordingFeedback final : public zorvel_gen::Feedback {
public:
    std::vector<std::string> texts;
    // Unlike the flags of the face double this one is not cleared by the throw, so it stays in
    // force for later calls.
    bool throwPlain = false;
    std::shared_ptr<zorvel_gen::SystemInstruction> getFeedbackInstruction() override { return nullptr; }
    std::shared_ptr<zorvel_gen::ICancel> uploadFile(const std::string& file, const std::shared_ptr<wan::Account>&,
                                                    Success success, Failure) override {
        texts = {file};
        // Success is reported before the handle is returned, so the bridge has to cope with an
        // answer that comes while the call is still running.
        success();
        return std::make_shared<wan::Cancelable>();
    }
    std::shared_ptr<zorvel_gen::ICancel> uploadFileAndContent(const std::string& file, const std::string& content,
                                                              const std::shared_ptr<wan::Account>&, Success,
                                                              Failure failure) override {
        texts = {file, content};
        // The closure copies the failure callback into the thread, and the join means the answer
        // has been given before the null handle goes back.
        std::thread([failure] { failure(std::make_shared<wan::Error>(4, "offline", false)); }).join();
        return nullptr;
    }
    std::shared_ptr<zorvel_gen::ICancel> uploadCrashReport(const std::string&, const std::shared_ptr<wan::Account>&,
                                                           Success, Failure) override {
        // There is no normal return: the call ends in the int or in the runtime_error, depending
        // on the flag.
        if (throwPlain) throw 7;
        throw std::runtime_error("feedback broke");
    }
};

class BridgeFaceFeedback : public quenrak::test::BridgeTest {};

TEST_F(BridgeFaceFeedback, EveryFaceOperationAnswersOnceOnTheGuiThread) {
    auto core = std::make_shared<RecordingFace>();
    WANFaceAuth face(core);
    WANUser user;
    // Runs one operation that ends in a FaceInitCallback and checks the whole round: one answer,
    // the first answer's sign and code, and the texts the core saw. The start closure gets the
    // block to pass on, so each case supplies just its own arguments. If the late answer came
    // through, code would be 9 and sign would no longer be "sig".
    auto faceCase = [&](const char* name, const std::function<void(WANFaceInitBlock)>& start,
                        std::vector<std::string> texts) {
        Heard heard;
        WANFaceCertParams got;
        start([&](const WANFaceCertParams& params, qint64 code, const QString&) {
            got = params;
            heard.code = code;
            heard.note();
        });
        // Has to come before the checks on got and code, since the answer is delivered through the
        // event loop and both are still unset until it has run.
        heard.expectOnce(name);
        EXPECT_EQ(got.sign, "sig");
        EXPECT_EQ(heard.code, 0);
        EXPECT_EQ(core->texts, texts);
    };
    std::map<QString, std::function<void()>> cases;
    cases["BindUser"] = [&] {
        faceCase("BindUser", [&](WANFaceInitBlock b) { face.BindUser(user, "110101", QString::fromUtf8("林"), &receiver, b); },
                 {"110101", "林"});
        // Armed after the normal round, because the next call of any operation that uses answer()
        // would take the throw.
        core->throwNext = true;
        Heard thrown;
        face.BindUser(user, "1", "n", &receiver, [&](const WANFaceCertParams&, qint64 code, const QString& m) {
            thrown.code = code;
            thrown.text = m;
            thrown.note();
        });
        thrown.expectOnce("BindUser throwing");
        // A throw becomes an ordinary answer with code -1, and for an exception object the text is
        // its what() string.
        EXPECT_EQ(thrown.code, -1);
        EXPECT_EQ(thrown.text, "face broke");
        core->throwPlainNext = true;
        Heard plain;
        face.BindUser(user, "1", "n", &receiver, [&](const WANFaceCertParams&, qint64 code, const QString&) {
            plain.code = code;
            plain.note();
        });
        plain.expectOnce("BindUser throwing a plain value");
        // An int carries no message, so just the code is checked here.
        EXPECT_EQ(plain.code, -1);
    };
    cases["UnbindUser"] = [&] { faceCase("UnbindUser", [&](WANFaceInitBlock b) { face.UnbindUser(user, &receiver, b); }, {}); };
    cases["Verify"] = [&] {
        Heard heard;
        // The JSON is passed as plain text and must reach the core unchanged, which the comparison
        // of texts below confirms.
        face.Verify(user, R"({"sign":"s"})", &receiver, heard.status());
        heard.expectOnce("Verify");
        EXPECT_EQ(heard.code, 0);
        EXPECT_EQ(core->texts, std::vector<std::string>{R"({"sign":"s"})"});
        core->throwPlainNext = true;
        Heard plain;
        face.Verify(user, "{}", &receiver, plain.status());
        plain.expectOnce("Verify throwing a plain value");
        EXPECT_EQ(plain.code, -1);
    };
    cases["InitFaceCert"] = [&] {
        faceCase("InitFaceCert", [&](WANFaceInitBlock b) { face.InitFaceCert("a@corp.example", "", &receiver, b); },
                 {"a@corp.example", ""});
    };
    runTable(WANFaceAuth::operationNames(), std::move(cases));
}

TEST_F(BridgeFaceFeedback, EveryFeedbackOperationAnswersOnceOnTheGuiThread) {
    auto core = std::make_shared<RecordingFeedback>();
    WANFeedback feedback(core);
    WANAccount account(std::make_shared<wan::MutableAccount>());
    std::map<QString, std::function<void()>> cases;
    // A core without an instruction gives a null result, not a wrapper around null.
    cases["getFeedbackInstruction"] = [&] { EXPECT_EQ(feedback.getFeedbackInstruction(), nullptr); };
    cases["uploadFile"] = [&] {
        Heard heard;
        // Success and failure note into the same record, so an answer on each of them would count
        // as two. The returned handle must be non-null, as the double gives one.
        EXPECT_TRUE(feedback.uploadFile("file:///tmp/a.zip", account, &receiver, [&] { heard.note(); },
                                        [&](const WANError&) { heard.note(); }));
        heard.expectOnce("uploadFile");
        EXPECT_EQ(core->texts, std::vector<std::string>{"file:///tmp/a.zip"});
    };
    cases["uploadFileAndContent"] = [&] {
        Heard heard;
        // The content mixes non-ASCII text and a line break, and both have to survive the
        // conversion to the core's UTF-8 string.
        feedback.uploadFileAndContent("file:///tmp/a.zip", QString::fromUtf8("两行\ntext"), account, &receiver,
                                      [&] { heard.note(); },
                                      [&](const WANError& e) {
                                          heard.code = e.code();
                                          heard.note();
                                      });
        heard.expectOnce("uploadFileAndContent");
        // The code of the core's error is handed on as it is, in contrast to the -1 that stands
        // for a throw.
        EXPECT_EQ(heard.code, 4);
        EXPECT_EQ(core->texts[1], "两行\ntext");
    };
    cases["uploadCrashReport"] = [&] {
        Heard heard;
        // A throw has two effects for the caller: the returned handle is null, and the failure
        // block still gets one answer, so waiting for the handle alone would miss the reason.
        EXPECT_EQ(feedback.uploadCrashReport("file:///tmp/c.txt", account, &receiver, [&] { heard.note(); },
                                             [&](const WANError& e) {
                                                 heard.code = e.code();
                                                 heard.note();
                                             }),
                  nullptr);
        heard.expectOnce("uploadCrashReport");
        EXPECT_EQ(heard.code, -1);
        core->throwPlain = true;
        Heard plain;
        feedback.uploadCrashReport("file:///tmp/c.txt", account, &receiver, [&] { plain.note(); },
                                   [&](const WANError& e) {
                                       plain.code = e.code();
                                       plain.note();
                                   });
        plain.expectOnce("uploadCrashReport throwing a plain value");
        EXPECT_EQ(plain.code, -1);
    };
    runTable(WANFeedback::operationNames(), std::move(cases));
}

// The feedback service's instruction as the core gives it, and a push
// service that keeps what it is handed.
class RecordingInstruction final : public zorvel_gen::SystemInstruction {
public:
    // Each run is stored as address and params joined by one space, which is the form the
    // comparisons below expect.
    std::vector<std::string> runs;
    int32_t type() override { return 0; }
    void ExecuteInstruction(const std::string& address, const std::string& params) override {
        runs.push_back(address + " " + params);
    }
};

// Push double in which AddSystemInstruction is the one operation that does something. It stores
// strong references, so an instruction stays alive here after the test has dropped its own
// pointer.
class KeepingPush final : public zorvel_gen::PushService {
public:
    std::vector<std::shared_ptr<zorvel_gen::SystemInstruction>> kept;
    int32_t ReceivePayload(const std::string&, int32_t) override { return 0; }
    void StartPushService(const std::string&) override {}
    void StopPushService(const std::string&) override {}
    void AddSystemInstruction(const std::shared_ptr<zorvel_gen::SystemInstruction>& instruction) override {
        kept.push_back(instruction);
    }
    void BindAPNSDeviceToken(const std::shared_ptr<zorvel_gen::User>&, const std::string&, const std::string&,
                             const std::string&, const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {}
    void UnBindAPNSDeviceToken(const std::shared_ptr<zorvel_gen::User>&, const std::string&, const std::string&,
                               const std::string&, const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {}
};

// Returns the same instruction on every request, which lets the test compare pointers to see
// whether the core's object came back.
class InstructionFeedback final : public zorvel_gen::Feedback {
public:
    std::shared_ptr<RecordingInstruction> instruction = std::make_shared<RecordingInstruction>();
    std::shared_ptr<zorvel_gen::SystemInstruction> getFeedbackInstruction() override { return instruction; }
    std::shared_ptr<zorvel_gen::ICancel> uploadFile(const std::string&, const std::shared_ptr<wan::Account>&, Success,
                                                    Failure) override {
        return nullptr;
    }
    std::shared_ptr<zorvel_gen::ICancel> uploadFileAndContent(const std::string&, const std::string&,
                                                              const std::shared_ptr<wan::Account>&, Success,
                                                              Failure) override {
        return nullptr;
    }
    std::shared_ptr<zorvel_gen::ICancel> uploadCrashReport(const std::string&, const std::shared_ptr<wan::Account>&,
                                                           Success, Failure) override {
        return nullptr;
    }
};

// A user interface's own instruction, run on the GUI thread.
class UiInstruction final : public WANSystemInstruction {
public:
    QStringList runs;
    // Differs from the 0 of the core instruction, so the type alone tells which of the two the
    // push service is holding.
    qint32 type() override { return 3; }
    void ExecuteInstruction(const QString& address, const QString& params) override { runs << address + " " + params; }
};

// Follows an instruction from the feedback service to the push service in both forms. One that
// began in the core must be unwrapped again, and one written in Qt must be wrapped for the core
// and kept alive by that wrapper.
TEST_F(BridgeFaceFeedback, TheFeedbackInstructionReachesThePushServiceAsTheCoresOwnAndIsHeldThere) {
    auto feedbackCore = std::make_shared<InstructionFeedback>();
    WANFeedback feedback(feedbackCore);
    auto pushCore = std::make_shared<KeepingPush>();
    WANPushService push(pushCore);

    std::shared_ptr<WANSystemInstruction> instruction = feedback.getFeedbackInstruction();
    ASSERT_NE(instruction, nullptr);
    EXPECT_EQ(instruction->type(), 0);
    EXPECT_EQ(feedback.getFeedbackInstruction(), instruction) << "one wrapper while it is held";
    push.AddSystemInstruction(instruction);
    // Drops the last wrapper held by the test, so what the push service kept must not depend on
    // it.
    instruction.reset();
    ASSERT_EQ(pushCore->kept.size(), 1u);
    EXPECT_EQ(pushCore->kept[0], feedbackCore->instruction) << "the core's object, not a wrapper of it";
    // This is the core's own object, so the run is recorded at once and can be checked without
    // running the event loop.
    pushCore->kept[0]->ExecuteInstruction("a@corp.example", R"({"logFile":"/tmp/log.zip"})");
    EXPECT_EQ(feedbackCore->instruction->runs, std::vector<std::string>{R"(a@corp.example {"logFile":"/tmp/log.zip"})"});

    // One of the user interface is kept too, after its owner let it go.
    auto own = std::make_shared<UiInstruction>();
    // A weak pointer observes the instruction without keeping it alive; after the reset below, the
    // reference held through the push service is what remains.
    std::weak_ptr<UiInstruction> watched = own;
    push.AddSystemInstruction(own);
    own.reset();
    ASSERT_EQ(pushCore->kept.size(), 2u);
    // The type is answered directly through the core interface, with no turn of the event loop in
    // between.
    EXPECT_EQ(pushCore->kept[1]->type(), 3);
    pushCore->kept[1]->ExecuteInstruction("b@corp.example", "{}");
    // The run arrives through the event loop, hence the wait. If the instruction had been
    // destroyed, lock() would give null, the wait would fail, and the ASSERT would stop the test
    // before the next line uses the pointer.
    ASSERT_TRUE(runQtUntil([&] { return watched.lock() && !watched.lock()->runs.isEmpty(); }));
    EXPECT_EQ(watched.lock()->runs, QStringList{"b@corp.example {}"});
}

}  // namespace bridge_face_feedback
