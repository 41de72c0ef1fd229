// The editor view: its size, platform types and scale factor, attaching with the host's frame and run
// loop, the messages between editor and controller while it is open, file requests, closing, and the
// warnings for references still held. The platform window is a test double: the editor is driven through
// its services and the window's tick.
#include "host/vst3/editor/Vst3View.hpp"
#include "TestConnectionPoint.hpp"
#include "TestInstance.hpp"
#include "TestPlugFrame.hpp"
#include "Vst3Parts.hpp"
#include "host/vst3/Vst3Component.hpp"
#include "host/vst3/Vst3Controller.hpp"
#include "host/vst3/editor/Vst3RunLoop.hpp"
#include "host/vst3/state/Utf16Text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

// Opens, drives and closes the editor view as a host would, with a fake window in place of a real
// one. The fixture installs the window maker, creates the view and, on attach, gives it a frame
// and starts a journal of messages. Tests then act as the user through the editor's UI object, or
// as the clock by calling the window's tick, and compare the journal with the expected order.
// File-level variables tell which window is newest and how many are alive. The last tests use the
// run loop alone with a fake frame.
extern "C" v3::IPluginFactory* GetPluginFactory();

namespace {

using testhost::controllerPart;
using testhost::processorPart;
using testhost::TestInstance;
using testhost::TestMessage;
using testhost::TestPlugFrame;

using testhost::kOwnType;

// ---- the window double ----

struct FakeWindow;
// Points at the newest window while it lives and is null after that; it owns nothing. Tests that
// close and reopen the editor have to read it again, since the old window is gone.
FakeWindow* sLastWindow = nullptr;
int sWindowsAlive = 0;
// Makes the maker fail on purpose. The flag outlives a test, so SetUp clears it in case an earlier
// one stopped while it was set.
bool sRefuseWindows = false;

// Keeps what the editor passes in so a test can act on it: calling tick does the work of one timer
// beat, and calling pending answers an open file request.
struct FakeWindow final : DISTRHO::PlatformWindow {
    FakeWindow(uintptr_t parent, DISTRHO::RunLoop* loop, std::function<void()> tick)
        : parent(parent), loop(loop), tick(std::move(tick)) {
        ++sWindowsAlive;
        sLastWindow = this;
    }
    // The pointer is cleared only if it still means this window. When a new window is made before
    // an old one goes, the pointer to the new one has to stay.
    ~FakeWindow() override {
        --sWindowsAlive;
        if (sLastWindow == this) sLastWindow = nullptr;
    }
    void repaint() override { ++repaints; }
    void setSize(uint32_t, uint32_t) override {}
    // Opens no dialog: it notes title and start folder and keeps the callback. A test later calls
    // pending with a path for a choice or with null for a cancel. A further request replaces the
    // callback, while the list of requests keeps growing.
    bool requestFile(const char* title, const char* startFolder,
                     std::function<void(const char*)> done) override {
        requests.emplace_back(title, startFolder);
        pending = std::move(done);
        return true;
    }
    // Any number will do as long as it isn't the parent's own handle, because nothing in this
    // double opens it.
    uintptr_t getNativeHandle() const override { return parent + 1; }

    uintptr_t parent;
    DISTRHO::RunLoop* loop;
    std::function<void()> tick;
    int repaints = 0;
    std::vector<std::pair<std::string, std::string>> requests;
    std::function<void(const char*)> pending;
};

// Has the signature that setWindowMaker takes. A null result plays a platform that cannot make a
// window; otherwise the caller owns the window, and sLastWindow just watches it.
std::unique_ptr<DISTRHO::PlatformWindow> makeFakeWindow(uintptr_t parent, DISTRHO::UIExporter&,
                                                        DISTRHO::RunLoop* loop, std::function<void()> tick) {
    if (sRefuseWindows) return nullptr;
    return std::make_unique<FakeWindow>(parent, loop, std::move(tick));
}

// What a journal entry says: identifier, target and, for values, rindex and value; for states, the key.
std::string describe(TestMessage* m) {
    std::string text = m->id + " " + std::to_string(m->attributes.ints["__dpf_msg_target__"]);
    // Optional parts are added only when the attribute is there, so a line shows which ones the
    // message carried. An edit start for id 3 reads "parameter-edit 1 r3 s1".
    if (m->attributes.ints.count("rindex")) text += " r" + std::to_string(m->attributes.ints["rindex"]);
    if (m->attributes.ints.count("started")) text += " s" + std::to_string(m->attributes.ints["started"]);
    if (m->attributes.floats.count("value")) {
        char value[32];
        // With %g whole numbers have no decimals, so 60.0 becomes "60" and the expected lines stay
        // short. It keeps six significant digits, which fits the values compared here.
        std::snprintf(value, sizeof(value), " %g", m->attributes.floats["value"]);
        text += value;
    }
    if (m->attributes.strings.count("key"))
        text += " " + DISTRHO::unitsToBytes(m->attributes.strings["key"].c_str(),
                                            m->attributes.strings["key"].size());
    return text;
}

class Vst3EditorView : public testing::Test {
  protected:
    // The maker has to be in place before an editor opens, or attaching would ask for a real
    // window. createView returns a void pointer with one reference that the fixture now owns.
    void SetUp() override {
        ASSERT_TRUE(t.ok());
        DISTRHO::UIVst3::setWindowMaker(&makeFakeWindow);
        sRefuseWindows = false;
        void* const made = t.controller->createView("editor");
        ASSERT_NE(made, nullptr);
        view = static_cast<v3::IPlugView*>(made);
    }
    // Tests that release the view themselves set the pointer to null, which prevents a second
    // release here. The view goes first, and the maker is taken out once the editor is closed.
    void TearDown() override {
        if (view != nullptr) view->release();
        DISTRHO::UIVst3::setWindowMaker(nullptr);
    }

    DISTRHO::Vst3View& ours() { return *static_cast<DISTRHO::Vst3View*>(view); }
    // Usable only between a successful attach and the removal, since editor() is null outside that
    // time.
    DISTRHO::UI& editorUi() { return *ours().editor()->exporter().getUI(); }

    // Attaches to a made-up parent with the frame; the journal starts empty just before.
    v3::tresult attach() {
        // The frame has to be set before attached(), because outside Windows the view gets its run
        // loop from it. The parent is a made-up number that the fake window stores and never
        // opens. The result is returned so that a test can also expect a refusal.
        view->setFrame(&frame);
        t.application.clearJournal();
        t.application.keepJournal = true;
        return view->attached(reinterpret_cast<void*>(uintptr_t(0x5A00)), kOwnType);
    }
    // Gives the messages from one position on. Tests note the journal's size before an action and
    // pass it here, which leaves out the long opening exchange.
    std::vector<std::string> journal(size_t from = 0) {
        std::vector<std::string> lines;
        for (size_t i = from; i < t.application.journal.size(); ++i)
            lines.push_back(describe(t.application.journal[i]));
        return lines;
    }

    // The frame outlives the instance: a view whose release was put off goes with the factory, and lets go of
    // its frame then.
    TestPlugFrame frame;
    TestInstance t{&GetPluginFactory};
    v3::IPlugView* view = nullptr;
};

TEST_F(Vst3EditorView, OnlyTheEditorIsOffered) {
    EXPECT_EQ(t.controller->createView("other"), nullptr);
    EXPECT_EQ(t.controller->createView(nullptr), nullptr);
}

TEST_F(Vst3EditorView, AnswersSizePlatformTypesAndInputBeforeAttaching) {
    const struct {
        const char* type;
        v3::tresult result;
    } types[] = {
        {kOwnType, v3::kResultOk},
#if defined(_WIN32)
        {"X11EmbedWindowID", v3::kNotImplemented},
#else
        {"HWND", v3::kNotImplemented},
#endif
        {"NSView", v3::kNotImplemented},
        {"", v3::kNotImplemented},
        {nullptr, v3::kNotImplemented}
    };
    // The message spells out "null" because streaming a null char pointer is undefined. The window
    // type of the other platform has to be refused like any unknown text.
    for (const auto& c : types)
        EXPECT_EQ(view->isPlatformTypeSupported(c.type), c.result) << (c.type != nullptr ? c.type : "null");

    v3::ViewRect size{};
    ASSERT_EQ(view->getSize(&size), v3::kResultOk);
    EXPECT_EQ(size.right - size.left, 880);
    EXPECT_EQ(size.bottom - size.top, 374);
    EXPECT_EQ(view->canResize(), v3::kResultFalse);
    // The corner at 10, 20 stays and the far edges are moved to it plus the fixed size, so 5000 by
    // 9000 becomes 890 by 394 in coordinates.
    v3::ViewRect proposal{10, 20, 5000, 9000};
    ASSERT_EQ(view->checkSizeConstraint(&proposal), v3::kResultOk);
    EXPECT_EQ(proposal.right, 10 + 880);
    EXPECT_EQ(proposal.bottom, 20 + 374);
    // kResultFalse tells the host that the view did not use the event, so the host may handle the
    // key or wheel itself.
    EXPECT_EQ(view->onWheel(1.0f), v3::kResultFalse);
    EXPECT_EQ(view->onKeyDown(u'a', 0, 0), v3::kResultFalse);
    EXPECT_EQ(view->onKeyUp(u'a', 0, 0), v3::kResultFalse);
    EXPECT_EQ(view->onFocus(1), v3::kResultFalse);
    EXPECT_EQ(view->getSize(nullptr), v3::kInvalidArgument);
}

TEST_F(Vst3EditorView, AHostScaleSizesTheViewWithinASaneRange) {
    void* obj = nullptr;
    ASSERT_EQ(view->queryInterface(v3::iidIPlugViewContentScaleSupport.data(), &obj), v3::kResultOk);
    auto* const scale = static_cast<v3::IPlugViewContentScaleSupport*>(obj);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        float factor;
        int32_t width, height;
    } cases[] = {{2.0f, 1760, 748},     {1.5f, 1320, 561}, {1.25f, 1100, 467},
                 {0.0f, 880, 374},      {-3.0f, 880, 374}, {nan, 880, 374},
                 {1000.0f, 3520, 1496}, {inf, 3520, 1496}, {0.5f, 880, 374}};
    for (const auto& c : cases) {
        // Even an unusable factor is answered with kResultOk; it shows only in the size that
        // follows.
        ASSERT_EQ(scale->setContentScaleFactor(c.factor), v3::kResultOk);
        v3::ViewRect size{};
        ASSERT_EQ(view->getSize(&size), v3::kResultOk);
        EXPECT_EQ(size.right, c.width) << c.factor;
        EXPECT_EQ(size.bottom, c.height) << c.factor;
    }
    // Gives back the reference that queryInterface added. A held one would put off the destruction
    // of the view.
    scale->release();
}

// The three sources are plain arguments, so the test touches neither the environment nor a
// monitor. A text from the environment decides even when it is unusable: "abc" gives 1, not the
// monitor's 1.5.
TEST(Vst3ViewScale, FollowsTheHostThenTheEnvironmentThenTheMonitor) {
    const struct {
        double host;
        const char* environment;
        double monitor, expected;
    } cases[] = {
        {2.0, "3", 1.5, 2.0},     // the host's scale first
        {0.0, "3", 1.5, 3.0},     // then DPF_SCALE_FACTOR
        {0.0, "0.5", 1.5, 1.0},   // not above 1: 1
        {0.0, "abc", 1.5, 1.0},   // no number: 1
        {0.0, "1e9", 1.5, 4.0},   // absurd: at most 4
        {0.0, nullptr, 1.5, 1.5}, // then the monitor
        {0.0, nullptr, 0.0, 1.0}, // a monitor reporting nothing sane: 1
        {0.0, nullptr, std::nan(""), 1.0},
        {-1.0, nullptr, 2.0, 2.0}, // a negative host scale counts as none
    };
    for (const auto& c : cases)
        EXPECT_EQ(DISTRHO::chooseScaleFactor(c.host, c.environment, c.monitor), c.expected)
            << c.host << " " << (c.environment != nullptr ? c.environment : "-") << " " << c.monitor;
}

TEST_F(Vst3EditorView, OpeningDeliversRateStatesAndValuesThenReady) {
    testing::internal::CaptureStdout();
    ASSERT_EQ(attach(), v3::kResultOk);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[dpf] createNextWindow 880 374 1.000000\n"), std::string::npos) << out;
    ASSERT_NE(sLastWindow, nullptr);
    EXPECT_EQ(sLastWindow->parent, uintptr_t(0x5A00));
#if !defined(_WIN32)
    EXPECT_NE(sLastWindow->loop, nullptr); // the frame's run loop drives the window
#endif

    // Makes 30 entries: the editor's "init", then the controller's rate, two states, 25 values and
    // "ready". The journal holds both directions, told apart by the target: 1 towards the
    // controller, 2 towards the editor.
    const std::vector<std::string> sent = journal();
    ASSERT_EQ(sent.size(), 1u + 1u + 2u + 25u + 1u);
    EXPECT_EQ(sent[0], "init 1");
    char rate[64];
    // Formatted with %g like the journal's own lines, so the two texts can be compared whatever
    // the rate is.
    std::snprintf(rate, sizeof(rate), "parameter-set 2 r1 %g", double(controllerPart(t).cachedValue(1)));
    EXPECT_EQ(sent[1], rate);
    EXPECT_EQ(sent[2], "state-set 2 poglos_wav");
    EXPECT_EQ(sent[3], "state-set 2 poglos_zrodlo");
    // rfind with position 0 asks whether the line begins with this text. The space at the end
    // matters: without it "r2" would also match the lines of r20 to r26.
    for (uint32_t i = 0; i < 25; ++i)
        EXPECT_EQ(sent[4 + i].rfind("parameter-set 2 r" + std::to_string(2 + i) + " ", 0), 0u) << sent[4 + i];
    EXPECT_EQ(sent.back(), "ready 2");
    EXPECT_TRUE(ours().editor()->isReadyNoted());
    EXPECT_TRUE(controllerPart(t).isConnectedToEditor());

    v3::ViewRect size{};
    ASSERT_EQ(view->getSize(&size), v3::kResultOk);
    EXPECT_EQ(size.right, 880);
    // A second attach is refused.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(0x5A01)), kOwnType), v3::kInvalidArgument);
}

TEST_F(Vst3EditorView, AttachingIsRefusedCleanlyWithoutAWayToShowTheEditor) {
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(1)), "NSView"), v3::kNotImplemented);
    EXPECT_EQ(view->attached(nullptr, kOwnType), v3::kInvalidArgument);
#if !defined(_WIN32)
    // No frame, then a frame without a run loop: no editor, a "[dpf] " line, and no message sent.
    testing::internal::CaptureStderr();
    // Switched on by hand because attach() isn't used yet. It has to be on before the refused
    // attempts, or the empty journal below would prove nothing.
    t.application.keepJournal = true;
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(1)), kOwnType), v3::kInvalidArgument);
    frame.offersRunLoop = false;
    view->setFrame(&frame);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(1)), kOwnType), v3::kInvalidArgument);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[dpf] assertion failure: \"loop != nullptr\""), std::string::npos) << err;
    // The streamed front() runs only when the check fails, and then the journal has at least one
    // entry, so it is not called on an empty list.
    EXPECT_TRUE(journal().empty()) << journal().front();
    EXPECT_EQ(ours().editor(), nullptr);
    frame.offersRunLoop = true;
#endif
    // A window that cannot be made: no editor either.
    sRefuseWindows = true;
    // Here frame and run loop are fine and only the window is refused. The view has to drop the
    // half-made editor before "init" goes out, so that the attach after this one can succeed.
    EXPECT_EQ(attach(), v3::kInternalError);
    EXPECT_EQ(ours().editor(), nullptr);
    EXPECT_TRUE(journal().empty());
    sRefuseWindows = false;
    EXPECT_EQ(attach(), v3::kResultOk);
}

TEST_F(Vst3EditorView, AnAbsurdHostScaleStillOpensASaneWindow) {
    void* obj = nullptr;
    ASSERT_EQ(view->queryInterface(v3::iidIPlugViewContentScaleSupport.data(), &obj), v3::kResultOk);
    auto* const scale = static_cast<v3::IPlugViewContentScaleSupport*>(obj);
    // Set before attaching, so the window is created at the limited scale already: 1000 becomes 4,
    // and 880 by 374 becomes 3520 by 1496.
    scale->setContentScaleFactor(1000.0f);
    testing::internal::CaptureStdout();
    ASSERT_EQ(attach(), v3::kResultOk);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("createNextWindow 3520 1496 4.000000"),
              std::string::npos);
    EXPECT_EQ(ours().editor()->exporter().getScaleFactor(), 4.0);
    // A huge size proposed by the host changes nothing.
    v3::ViewRect huge{0, 0, 1 << 30, 1 << 30};
    // The view accepts the call but keeps its size, since it can't be resized. The check after it
    // compares what the host is told with what the editor really has.
    EXPECT_EQ(view->onSize(&huge), v3::kResultOk);
    v3::ViewRect size{};
    view->getSize(&size);
    EXPECT_EQ(size.right, int32_t(ours().editor()->exporter().getWidth()));
    scale->release();
}

TEST_F(Vst3EditorView, IdleSendsChangedValuesOnceAfterEachReady) {
    ASSERT_EQ(attach(), v3::kResultOk);
    const size_t opened = t.application.journal.size();
    sLastWindow->tick(); // nothing changed: "idle", answered by "ready" alone
    EXPECT_EQ(journal(opened), (std::vector<std::string>{"idle 1", "ready 2"}));

    // Host automation: several changes of one knob within a tick arrive as one value.
    const size_t before = t.application.journal.size();
    // The ids are set in the order 3, 3, 2 but arrive as 2, 3, by index and not by time. For id 3
    // only the last value counts, so 0.6 comes as 60.
    ASSERT_EQ(t.controller->setParamNormalized(3, 0.5), v3::kResultOk);
    ASSERT_EQ(t.controller->setParamNormalized(3, 0.6), v3::kResultOk);
    ASSERT_EQ(t.controller->setParamNormalized(2, 0.0), v3::kResultOk);
    EXPECT_EQ(t.application.journal.size(), before); // nothing before the tick
    sLastWindow->tick();
    EXPECT_EQ(journal(before), (std::vector<std::string>{"idle 1", "parameter-set 2 r2 0",
                                                         "parameter-set 2 r3 60", "ready 2"}));

    // A second "ready" before the next "idle" is refused and changes nothing.
    void* obj = nullptr;
    ASSERT_EQ(view->queryInterface(v3::iidIConnectionPoint.data(), &obj), v3::kResultOk);
    auto* const point = static_cast<v3::IConnectionPoint*>(obj);
    // Built by hand and sent to the view's own point, as if from the controller. The tick has just
    // ended with a "ready", so this one is a second without an "idle" between them.
    auto* const ready = new TestMessage();
    ready->setMessageID("ready");
    ready->attributes.setInt("__dpf_msg_target__", 2);
    testing::internal::CaptureStderr();
    EXPECT_EQ(point->notify(ready), v3::kInternalError);
    auto* const odd = new TestMessage();
    odd->setMessageID("dziwny");
    odd->attributes.setInt("__dpf_msg_target__", 2);
    EXPECT_EQ(point->notify(odd), v3::kNotImplemented);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("assertion failure: \"! fReadyForPluginData\""), std::string::npos) << err;
    EXPECT_NE(err.find("[dpf] UIVst3 received unknown msg 'dziwny'"), std::string::npos) << err;
    EXPECT_TRUE(ours().editor()->isReadyNoted());
    ready->release();
    odd->release();
    point->release();
}

// The UI counts parameters from 0 and the messages carry the host id, so index 1 shows up as r3.
// Unlike host automation, which waits for a tick, both steps of the drag go out at once, and the
// host gets them as 0.55 and 0.6.
TEST_F(Vst3EditorView, AKnobDragBecomesHostEditsWithoutAnEcho) {
    ASSERT_EQ(attach(), v3::kResultOk);
    const size_t before = t.application.journal.size();
    DISTRHO::UI& ui = editorUi();
    ui.editParameter(1, true);
    ui.setParameterValue(1, 55.0f);
    ui.setParameterValue(1, 60.0f);
    ui.editParameter(1, false);
    EXPECT_EQ(journal(before), (std::vector<std::string>{"parameter-edit 1 r3 s1", "parameter-set 1 r3 55",
                                                         "parameter-set 1 r3 60", "parameter-edit 1 r3 s0"}));
    EXPECT_EQ(t.handler.calls, (std::vector<std::string>{"begin 3", "perform 3", "perform 3", "end 3"}));
    EXPECT_EQ(t.handler.values, (std::vector<double>{0.55, 0.6}));
    EXPECT_EQ(controllerPart(t).cachedValue(3), 60.0f);
    EXPECT_EQ(controllerPart(t).plugin().getParameterValue(1), 60.0f);
    const size_t dragged = t.application.journal.size();
    sLastWindow->tick();
    // The controller doesn't mark values that came from the editor. An echo could pull the knob
    // back to an older position in the middle of a drag.
    EXPECT_EQ(journal(dragged), (std::vector<std::string>{"idle 1", "ready 2"}));
}

TEST_F(Vst3EditorView, AStateFromTheEditorReachesTheControllerThenTheProcessor) {
    // The host's proxy between the two parts looks at the controller when the message passes.
    testhost::TestConnectionPoint proxy;
    t.controllerPoint->disconnect(t.componentPoint);
    t.controllerPoint->connect(&proxy);
    proxy.forwardTo = t.componentPoint;
    // Both start empty. If the proxy saw no message, the controller's copy would still be empty
    // and the first check below would fail, so the test can't pass without the callback.
    std::string controllerAtForward, processorAtForward;
    proxy.onMessage = [&](const testhost::ReceivedMessage&) {
        controllerAtForward = controllerPart(t).stateMap().at("poglos_zrodlo");
        processorAtForward = processorPart(t).stateMap().at("poglos_zrodlo");
    };
    ASSERT_EQ(attach(), v3::kResultOk);
    editorUi().setState("poglos_zrodlo", "hall");
    EXPECT_EQ(controllerAtForward, "hall");
    EXPECT_NE(processorAtForward, "hall");
    EXPECT_EQ(processorPart(t).stateMap().at("poglos_zrodlo"), "hall");
    EXPECT_NE(t.chunk().find(std::string("poglos_zrodlo") + '\0' + "hall" + '\0'), std::string::npos);
    // The proxy is a local of this test and ends before the fixture does, so the controller has to
    // be linked to the processor again here.
    t.controllerPoint->disconnect(&proxy);
    t.controllerPoint->connect(t.componentPoint);
}

TEST_F(Vst3EditorView, AFileChosenForAStateSetsItAndTheNextDialogStartsInItsFolder) {
    ASSERT_EQ(attach(), v3::kResultOk);
    ASSERT_TRUE(editorUi().requestStateFile("poglos_wav"));
    ASSERT_EQ(sLastWindow->requests.size(), 1u);
    EXPECT_EQ(sLastWindow->requests[0], (std::pair<std::string, std::string>{"Tembrio: poglos_wav", ""}));
    const std::string path = "/home/śpiewak/Pogłosy/kościół.wav";
    const size_t before = t.application.journal.size();
    // Answers the dialog as a user's choice would. The path then takes the usual way of a state,
    // from the editor to the controller and on to the processor, with one message in the journal.
    sLastWindow->pending(path.c_str());
    EXPECT_EQ(journal(before), (std::vector<std::string>{"state-set 1 poglos_wav"}));
    EXPECT_EQ(controllerPart(t).stateMap().at("poglos_wav"), path);
    EXPECT_EQ(processorPart(t).stateMap().at("poglos_wav"), path);

    ASSERT_TRUE(editorUi().requestStateFile("poglos_wav"));
    // The remembered folder is the path up to its last slash, without the slash itself.
    EXPECT_EQ(sLastWindow->requests[1].second, "/home/śpiewak/Pogłosy");
    const size_t cancelled = t.application.journal.size();
    sLastWindow->pending(nullptr); // a cancel does nothing
    EXPECT_EQ(t.application.journal.size(), cancelled);
    EXPECT_EQ(processorPart(t).stateMap().at("poglos_wav"), path);

    // A host makes a new view each time the editor opens: the folder is still remembered.
    ASSERT_EQ(view->removed(), v3::kResultOk);
    view->release();
    view = static_cast<v3::IPlugView*>(t.controller->createView("editor"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(attach(), v3::kResultOk);
    ASSERT_TRUE(editorUi().requestStateFile("poglos_wav"));
    // The index is 0 again because the new view has a new window with an empty list. The folder
    // survived the old view, so it is not kept in the view or its window.
    EXPECT_EQ(sLastWindow->requests[0].second, "/home/śpiewak/Pogłosy");
    ASSERT_TRUE(editorUi().requestStateFile("poglos_zrodlo"));
    // The folder belongs to one state key: poglos_zrodlo has had no file chosen yet and starts
    // with none.
    EXPECT_EQ(sLastWindow->requests[1], (std::pair<std::string, std::string>{"Tembrio: poglos_zrodlo", ""}));
}

TEST_F(Vst3EditorView, RemovingClosesTheEditorAndAttachingAgainOpensIt) {
    ASSERT_EQ(attach(), v3::kResultOk);
    const size_t before = t.application.journal.size();
    ASSERT_EQ(view->removed(), v3::kResultOk);
    EXPECT_EQ(journal(before), (std::vector<std::string>{"close 1"}));
    EXPECT_EQ(sWindowsAlive, 0);
    EXPECT_EQ(ours().editor(), nullptr);
    EXPECT_FALSE(controllerPart(t).isConnectedToEditor());
    // With no editor open there is nothing to remove, so the second call is refused and sends no
    // further "close".
    EXPECT_EQ(view->removed(), v3::kInvalidArgument);
    ASSERT_EQ(attach(), v3::kResultOk);
    EXPECT_EQ(journal().front(), "init 1");
    EXPECT_TRUE(controllerPart(t).isConnectedToEditor());
}

TEST_F(Vst3EditorView, DisconnectingTheViewsPointWhileOpenSendsClose) {
    ASSERT_EQ(attach(), v3::kResultOk);
    void* obj = nullptr;
    ASSERT_EQ(view->queryInterface(v3::iidIConnectionPoint.data(), &obj), v3::kResultOk);
    auto* const point = static_cast<v3::IConnectionPoint*>(obj);
    const size_t before = t.application.journal.size();
    // The null argument is accepted, as the point knows its own peer. The editor object and its
    // window stay until removed(); only the exchange with the controller ends here.
    ASSERT_EQ(point->disconnect(nullptr), v3::kResultOk);
    EXPECT_EQ(journal(before), (std::vector<std::string>{"close 1"}));
    EXPECT_FALSE(ours().editor()->isReadyNoted());
    EXPECT_FALSE(controllerPart(t).isConnectedToEditor());
    point->release();
    ASSERT_EQ(view->removed(), v3::kResultOk);
    EXPECT_EQ(journal(before).size(), 1u); // no second "close"
}

TEST_F(Vst3EditorView, ReleasingTheViewWhileItsPartsAreHeldIsPutOff) {
    ASSERT_EQ(attach(), v3::kResultOk);
    void* obj = nullptr;
    ASSERT_EQ(view->queryInterface(v3::iidIConnectionPoint.data(), &obj), v3::kResultOk);
    auto* const point = static_cast<v3::IConnectionPoint*>(obj);
    ASSERT_EQ(view->queryInterface(v3::iidIPlugViewContentScaleSupport.data(), &obj), v3::kResultOk);
    auto* const scale = static_cast<v3::IPlugViewContentScaleSupport*>(obj);
    testing::internal::CaptureStderr();
    // Releases the last reference to the view itself, so the count is 0, but the object has to
    // stay while its connection point and scale face are held. The editor and its window are
    // closed at once all the same.
    EXPECT_EQ(view->release(), 0u);
    view = nullptr;
    EXPECT_EQ(sWindowsAlive, 0); // the editor went with the view's last reference
    // Both parts are still held here, yet only the connection point is named. The content scale is
    // reported further down, once the point has been released.
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "[dpf] DPF warning: asked to delete view while connection point still active (refcount 1)"),
              std::string::npos);
    point->release();
    EXPECT_EQ(scale->setContentScaleFactor(2.0f), v3::kResultOk); // still there
    testing::internal::CaptureStderr();
    // Asked again through the scale face: now only the scale face is held.
    ASSERT_EQ(scale->queryInterface(v3::iidIPlugView.data(), &obj), v3::kResultOk);
    // Taking the view's face back from the scale part and dropping it brings the count to 0 a
    // second time, so the view tries again to go.
    static_cast<v3::IPlugView*>(obj)->release();
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "[dpf] DPF warning: asked to delete view while content scale still active (refcount 1)"),
              std::string::npos);
    scale->release(); // the factory's release destroys the view
}

// The frame's run loop as the window sees it: handlers registered and fired, all unregistered at the end.
TEST(Vst3RunLoop, RegistersFiresAndUnregistersHandlersWithTheHost) {
    TestPlugFrame frame;
    int readable = 0, ticks = 0;
    {
        // The loop lives in a block of its own so that its destructor runs before the last checks.
        // It has to unregister what is left and give back its reference to the frame, which ends
        // at 1 again.
        DISTRHO::Vst3RunLoop loop(&frame);
        ASSERT_TRUE(loop.watchFd(7, [&] { ++readable; }));
        ASSERT_TRUE(loop.startTimer(16, [&] { ++ticks; }));
        ASSERT_EQ(frame.handlers.size(), 1u);
        ASSERT_EQ(frame.timers.size(), 1u);
        EXPECT_EQ(frame.timers[0].second, 16u);
        frame.handlers[7]->onFDIsSet(7);
        frame.timers[0].first->onTimer();
        frame.timers[0].first->onTimer();
        // The new callback adds 10 and is never fired. A final count of 2 therefore comes from the
        // two beats of the first timer alone.
        ASSERT_TRUE(loop.startTimer(32, [&] { ticks += 10; })); // replaces the first timer
        ASSERT_EQ(frame.timers.size(), 1u);
        EXPECT_EQ(frame.timers[0].second, 32u);
        ASSERT_TRUE(loop.watchFd(9, [] {}));
        loop.unwatchFd(9);
        EXPECT_EQ(frame.handlers.size(), 1u);
    }
    EXPECT_EQ(readable, 1);
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(frame.handlers.empty());
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_EQ(frame.refs, 1);
}

// A host whose loop still holds our handlers after we unregistered them, and calls them late (after the
// editor that owned them is gone): the calls reach nothing.
TEST(Vst3RunLoop, HandlersCalledAfterUnregisteringReachNothing) {
    TestPlugFrame frame;
    // The frame now keeps the handlers it was told to drop, with a reference on each, and so plays
    // a host that calls them too late.
    frame.keepsUnregistered = true;
    int readable = 0, ticks = 0;
    {
        DISTRHO::Vst3RunLoop loop(&frame);
        ASSERT_TRUE(loop.watchFd(7, [&] { ++readable; }));
        ASSERT_TRUE(loop.startTimer(16, [&] { ++ticks; }));
        ASSERT_TRUE(loop.startTimer(16, [&] { ++ticks; })); // the first timer is unregistered here
    }
    // The three are the first timer, replaced by the second startTimer, and the fd handler and
    // second timer, which the loop's destructor unregisters.
    ASSERT_EQ(frame.unregistered.size(), 3u);
    // The list doesn't say which handler is of which kind, so each is asked for both faces and
    // called through the one it has. A successful query adds a reference that has to be released
    // before the host's own.
    for (v3::FUnknown* handler : frame.unregistered) {
        void* obj = nullptr;
        if (handler->queryInterface(v3::iidITimerHandler.data(), &obj) == v3::kResultOk) {
            static_cast<v3::ITimerHandler*>(obj)->onTimer();
            static_cast<v3::ITimerHandler*>(obj)->release();
        }
        if (handler->queryInterface(v3::iidIEventHandler.data(), &obj) == v3::kResultOk) {
            static_cast<v3::IEventHandler*>(obj)->onFDIsSet(7);
            static_cast<v3::IEventHandler*>(obj)->release();
        }
        handler->release(); // the host's reference: the last one
    }
    // The handlers themselves were still alive, kept by the host's references. The zeros show that
    // unregistering cut them off from the callbacks, which may belong to an editor that no longer
    // exists.
    EXPECT_EQ(readable, 0);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(frame.refs, 1);
}

} // namespace
