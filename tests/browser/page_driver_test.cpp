// The page driver on a real hidden 8 x 13 view: the selector rules, the document list with its
// frames, waiting for a text, the element cache and what empties it, clicks, reads and writes, and
// references that outlive their document. Pages come from the simulator over loopback.
#include "page_driver_fixture.h"

#include <QApplication>
#include <algorithm>

using namespace dropship;
using namespace dropship::test;

namespace {

// Never signals stop, so driver calls end only by success or their own time-out.
const std::stop_token kNoStop;

// The driver takes and returns GBK-encoded strings, so selectors and expected texts with Chinese
// are converted; pageScript, by contrast, returns QString.
std::string gbk(const char* utf8) {
    return utf8ToGbk(utf8);
}

} // namespace

class PageDriverTest : public QObject {
    Q_OBJECT

    sim::SimServer m_sim;
    // Created in initTestCase once the simulator runs, and reset in cleanupTestCase while the
    // application still exists.
    std::unique_ptr<DriverBench> m_bench;

    PageDriver& driver() { return m_bench->driver; }
    // The main page and its same-origin frames are all served from this origin; only the frame
    // named foreign uses another.
    std::string url(const char* path) const { return m_sim.origin("seller") + path; }

    // The id of the element the selector finds, "<none>" when it finds none.
    std::string foundId(const std::string& selector, const std::string& tag) {
        // Read as "id" on the job thread; ElementRef 0 is falsy and means nothing was found.
        return onJobThread([&] {
            const ElementRef element = driver().findElement(selector, tag, kNoStop);
            return element ? driver().getProperty(element, "id", kNoStop) : std::string("<none>");
        });
    }
    std::string property(ElementRef element, const char* name) {
        return onJobThread([&] { return driver().getProperty(element, name, kNoStop); });
    }
    ElementRef find(const std::string& selector, const std::string& tag) {
        return onJobThread([&] { return driver().findElement(selector, tag, kNoStop); });
    }
    ElementList byTag(const std::string& tag) {
        return onJobThread([&] { return driver().elementsByTag(tag, kNoStop); });
    }
    bool waitFor(const std::string& text, int timeoutMs = 5000) {
        return onJobThread([&] { return driver().waitForText(text, timeoutMs, kNoStop); });
    }
    // Read through page script on the GUI thread, not through the driver, so it leaves the
    // driver's element cache alone.
    QString log() {
        return m_bench->pageScript(QStringLiteral("document.getElementById('log').textContent")).toString();
    }

  private slots:
    void initTestCase() {
        QVERIFY(m_sim.start());
        addDriverPages(m_sim);
        m_bench = std::make_unique<DriverBench>();
        QVERIFY(!m_bench->view.isVisible());
    }

    // Every test starts from a freshly loaded main page and a fresh attach, so clicks, written
    // values and navigation from the previous test do not carry over.
    void init() {
        QVERIFY(m_bench->load(url("/pd/main")));
        QVERIFY(onJobThread([&] { return driver().attach(*m_bench->browserView, kNoStop); }));
    }

    void cleanupTestCase() { m_bench.reset(); }

    // Rules shown below. Plain value means whole text, equal up to ASCII case. A leading ? means
    // contains. [n] picks the n-th hit counting from 0. The property name is matched in any case.
    // Searches reach same-origin frames at any depth. An empty tag matches every tag.
    void findElement_data() {
        QTest::addColumn<std::string>("selector");
        QTest::addColumn<std::string>("tag");
        QTest::addColumn<std::string>("id");
        QTest::newRow("whole text") << gbk("innerText=自己联系物流") << std::string("span")
                                    << std::string("exact");
        QTest::newRow("text with a further character")
            << gbk("innerText=自己联系物流吧") << std::string("span") << std::string("longer");
        // Without the leading ? a partial text does not match.
        QTest::newRow("part of a text")
            << gbk("innerText=自己联系") << std::string("span") << std::string("<none>");
        QTest::newRow("leading ? contains")
            << gbk("innerText=?联系物") << std::string("span") << std::string("exact");
        QTest::newRow("leading ? second hit")
            << gbk("innerText=?联系物[1]") << std::string("span") << std::string("longer");
        QTest::newRow("equality ignores ASCII case")
            << gbk("innerText=MIXED case") << std::string("span") << std::string("mixed");
        QTest::newRow("property name in any case")
            << gbk("INNERTEXT=自己联系物流") << std::string("span") << std::string("exact");
        QTest::newRow("Id= is id=") << gbk("Id=offlineMailNoYTO") << std::string("input")
                                    << std::string("offlineMailNoYTO");
        QTest::newRow("name lookup") << gbk("name=mailYTO") << std::string("input")
                                     << std::string("offlineMailNoYTO");
        QTest::newRow("id on a button") << gbk("Id=YTO") << std::string("button") << std::string("YTO");
        // The id exists, but the tag filter rejects the button.
        QTest::newRow("id of another tag") << gbk("Id=YTO") << std::string("input") << std::string("<none>");
        QTest::newRow("id with empty tag") << gbk("Id=YTO") << std::string() << std::string("YTO");
        QTest::newRow("id only in a frame")
            << gbk("id=frameInput") << std::string("input") << std::string("frameInput");
        QTest::newRow("id nowhere") << gbk("id=nothing") << std::string("input") << std::string("<none>");
        QTest::newRow("className contains")
            << gbk("className=small-btn") << std::string("button") << std::string("YTO");
        QTest::newRow("className [1]")
            << gbk("className=small-btn[1]") << std::string("button") << std::string("ZTO");
        // Only two buttons carry small-btn, so index 2 is past the end.
        QTest::newRow("className [2]")
            << gbk("className=small-btn[2]") << std::string("button") << std::string("<none>");
        QTest::newRow("className whole class text") << gbk("className=confirm logis:offlineConfirm small-btn")
                                                    << std::string("button") << std::string("YTO");
        // "class" stands for className and its contains test ignores case; the empty tag lets the
        // button through.
        QTest::newRow("class is className, any case")
            << gbk("class=OFFLINECONFIRM") << std::string() << std::string("YTO");
        // The href property is the absolute URL, so only a contains test can match the path, and
        // it ignores case.
        QTest::newRow("href contains") << gbk("href=/pd/OLD") << std::string("a") << std::string("oldLink");
        QTest::newRow("text only in a frame")
            << gbk("innerText=只在框架里") << std::string("span") << std::string("frameSpan");
        QTest::newRow("nested frame") << gbk("innerText=叶子") << std::string("b") << std::string("leaf");
    }

    void findElement() {
        QFETCH(std::string, selector);
        QFETCH(std::string, tag);
        QFETCH(std::string, id);
        QCOMPARE(foundId(selector, tag), id);
    }

    // One input has id dup and the other has name dup. Both id= and name= find both, in document
    // order, and [n] picks among them.
    void severalNamedItemsTakeTheHitIndex_data() {
        QTest::addColumn<std::string>("selector");
        QTest::addColumn<std::string>("value");
        QTest::newRow("first by default") << std::string("id=dup") << std::string("first");
        QTest::newRow("[1] is the second") << std::string("id=dup[1]") << std::string("second");
        QTest::newRow("name and id alike") << std::string("name=dup[1]") << std::string("second");
    }

    void severalNamedItemsTakeTheHitIndex() {
        QFETCH(std::string, selector);
        QFETCH(std::string, value);
        QCOMPARE(property(find(selector, "input"), "value"), value);
    }

    void documentListIsPageThenFramesNestedFirst() {
        // Order is the page, then frame1's inner frame before frame1, then frame2. The foreign
        // frame is left out.
        const auto documents = onJobThread([&] { return driver().documentList(kNoStop); });
        // The frame of another origin is left out.
        const std::vector<std::string> expected{url("/pd/main"), url("/pd/leaf"), url("/pd/frame1"),
                                                url("/pd/frame2")};
        QCOMPARE(documents, expected);
    }

    void waitForTextSeesFrames_data() {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<bool>("found");
        QTest::newRow("in the page") << gbk("自己联系物流") << true;
        QTest::newRow("only in a frame") << gbk("只在框架里") << true;
        // The search runs over markup as well as text, so attribute text such as ZTO's class
        // matches.
        QTest::newRow("markup counts") << std::string("class=\"confirm small-btn\"") << true;
        // Unlike selector equality, this search is case-sensitive.
        QTest::newRow("case-sensitive") << std::string("MIXED CASE") << false;
        // The foreign frame's document is skipped, but its address in the main page's markup still
        // counts.
        QTest::newRow("an address in the markup") << std::string("other.sim.localhost") << true;
        QTest::newRow("absent") << gbk("没有这个") << false;
    }

    void waitForTextSeesFrames() {
        QFETCH(std::string, text);
        QFETCH(bool, found);
        // A 200 ms limit keeps the rows expected to fail short.
        QCOMPARE(waitFor(text, 200), found);
    }

    void elementsByTagCacheAndItsEnd() {
        const ElementList before = byTag("span");
        // Three spans in the page plus the one in frame1.
        QCOMPARE(before.size(), std::size_t(4));
        // Changes by the page itself are not noticed while the cache holds...
        m_bench->pageScript(
            QStringLiteral("document.body.appendChild(document.createElement('span')); true"));
        // The cached list is returned, missing the span the script just added.
        QCOMPARE(byTag("span"), before);
        // ...a click empties it (the button adds a span of its own).
        QVERIFY(onJobThread([&] { return driver().clickElement("Id=ZTO", "button", kNoStop); }));
        QCOMPARE(log(), QStringLiteral("ZTO;"));
        const ElementList after = byTag("span");
        QCOMPARE(after.size(), before.size() + 2);
        // The same elements keep their numbers.
        QVERIFY(std::ranges::all_of(before, [&](ElementRef e) { return std::ranges::count(after, e) == 1; }));
        // So does invokeMethod, whatever the method.
        m_bench->pageScript(
            QStringLiteral("document.body.appendChild(document.createElement('span')); true"));
        const ElementRef logDiv = find("Id=log", "div");
        onJobThread([&] {
            // blur changes nothing on the page, yet the next lookup still sees the span the script
            // added, so invokeMethod empties the cache too.
            driver().invokeMethod(logDiv, "blur", kNoStop);
            return true;
        });
        QCOMPARE(byTag("span").size(), after.size() + 1);
    }

    void emptyTagMeansEveryElement() {
        // An empty tag and "*" both return every element across the searched documents.
        const ElementList all = byTag("");
        QVERIFY(all.size() > byTag("span").size());
        QCOMPARE(byTag("*"), all);
    }

    void clickSpanAndClickLink() {
        // The span has no handler of its own, so one is installed that logs a click.
        m_bench->pageScript(
            QStringLiteral("document.getElementById('exact').onclick = function () {"
                           " document.getElementById('log').textContent += 'span;'; }; true"));
        QVERIFY(onJobThread([&] { return driver().clickSpan(gbk("innerText=自己联系物流"), kNoStop); }));
        QCOMPARE(log(), QStringLiteral("span;"));
        // No matching span gives false rather than a click.
        QVERIFY(!onJobThread([&] { return driver().clickSpan(gbk("innerText=没有这个"), kNoStop); }));
        QVERIFY(onJobThread([&] { return driver().clickLink(gbk("innerText=切换到老版本"), kNoStop); }));
        // The link navigates to the old page; waiting for its text confirms it loaded.
        QVERIFY(waitFor(gbk("老版本页面")));
    }

    void clickRunsTheElementsClickOnce() {
        // The log holding exactly one entry shows the button's onclick ran once, not twice.
        QVERIFY(onJobThread([&] { return driver().clickElement("Id=YTO", "button", kNoStop); }));
        QCOMPARE(log(), QStringLiteral("YTO;"));
    }

    void setInputValueWritesTheValue() {
        QVERIFY(onJobThread(
            [&] { return driver().setInputValue("Id=offlineMailNoYTO", gbk("YT123中文"), kNoStop); }));
        // The page sees the text as Unicode, while the driver reads it back as the same GBK bytes
        // it was given.
        QCOMPARE(m_bench->pageScript(QStringLiteral("document.getElementById('offlineMailNoYTO').value"))
                     .toString(),
                 QStringLiteral("YT123中文"));
        QCOMPARE(property(find("Id=offlineMailNoYTO", "input"), "value"), gbk("YT123中文"));
        // Only inputs are looked at.
        QVERIFY(!onJobThread([&] { return driver().setInputValue("Id=YTO", "x", kNoStop); }));
        QVERIFY(onJobThread([&] { return driver().setInputValue("Id=frameInput", "in frame", kNoStop); }));
    }

    void propertiesByNameInAnyCase_data() {
        QTest::addColumn<std::string>("name");
        QTest::addColumn<std::string>("value");
        QTest::newRow("className") << std::string("className")
                                   << std::string("confirm logis:offlineConfirm small-btn");
        QTest::newRow("CLASSNAME") << std::string("CLASSNAME")
                                   << std::string("confirm logis:offlineConfirm small-btn");
        QTest::newRow("innertext") << std::string("innertext") << gbk("确认");
        QTest::newRow("Id") << std::string("Id") << std::string("YTO");
        // A number comes back as its decimal text; an object or a missing property comes back
        // empty.
        QTest::newRow("a number") << std::string("childElementCount") << std::string("0");
        QTest::newRow("an object") << std::string("style") << std::string();
        QTest::newRow("no such property") << std::string("noSuchThing") << std::string();
    }

    void propertiesByNameInAnyCase() {
        QFETCH(std::string, name);
        QFETCH(std::string, value);
        QCOMPARE(property(find("Id=YTO", "button"), name.c_str()), value);
    }

    void setPropertyWritesThrough() {
        const ElementRef span = find("Id=mixed", "span");
        onJobThread([&] {
            // Names are matched in any case on writes as well as reads.
            driver().setProperty(span, "INNERTEXT", gbk("新的"), kNoStop);
            return true;
        });
        QCOMPARE(
            m_bench->pageScript(QStringLiteral("document.getElementById('mixed').textContent")).toString(),
            QStringLiteral("新的"));
        QCOMPARE(property(span, "innerText"), gbk("新的"));
    }

    void nothingFoundWithoutElement() {
        // ElementRef 0 stands for no element: reads give empty text, and clicking an unmatched
        // selector fails.
        QCOMPARE(property(0, "id"), std::string());
        QVERIFY(!onJobThread([&] { return driver().clickElement("Id=none", "button", kNoStop); }));
    }

    void referencesOfAGoneDocumentReadEmpty() {
        const ElementRef span = find("Id=exact", "span");
        const ElementRef inFrame = find("Id=frameInput", "input");
        QCOMPARE(property(span, "id"), std::string("exact"));
        QCOMPARE(byTag("span").size(), std::size_t(4));

        // The frame goes to another document: its element reads empty, the page's still reads.
        m_bench->pageScript(QStringLiteral("document.getElementById('frame2').src = '/pd/leaf'; true"));
        QTRY_VERIFY(
            m_bench->pageScript(QStringLiteral("!!frames[1].document.getElementById('leaf')")).toBool());
        // The frame's element belonged to the replaced document, so it reads empty, while the
        // page's element still reads.
        QCOMPARE(property(inFrame, "id"), std::string());
        QCOMPARE(property(span, "id"), std::string("exact"));

        // The view goes to another page: the next search attaches to it, old references read empty.
        QVERIFY(m_bench->load(url("/pd/old")));
        // After the view loads another page, the next call attaches to it and every old reference
        // reads empty.
        QCOMPARE(property(span, "id"), std::string());
        onJobThread([&] {
            // A write and a method call on the stale reference do nothing to the new page; the one
            // span found next still has id oldPage.
            driver().setProperty(span, "id", "x", kNoStop);
            driver().invokeMethod(span, "click", kNoStop);
            return true;
        });
        const ElementList now = byTag("span");
        QCOMPARE(now.size(), std::size_t(1));
        QCOMPARE(property(now.front(), "id"), std::string("oldPage"));
        // The new page's span gets a fresh number, never the old span's.
        QVERIFY(now.front() != span); // numbers are never given out twice
        QCOMPARE(onJobThread([&] { return driver().documentList(kNoStop); }),
                 std::vector<std::string>{url("/pd/old")});
    }

    // A second view on the same session with its own driver. Once that view is destroyed, finds
    // give 0, the document list is empty and attaching again fails.
    void aGoneViewAnswersNothing() {
        auto other = std::make_unique<QWebEngineView>();
        m_bench->session.attach(*other);
        WebBrowserView otherView(*other);
        QSignalSpy finished(other->page(), &QWebEnginePage::loadFinished);
        other->setUrl(QUrl(QString::fromStdString(url("/pd/old"))));
        QVERIFY(finished.wait(10000));
        // A separate driver from the bench's, so the bench's attachment is left alone.
        WebPageDriver driver;
        QVERIFY(onJobThread([&] { return driver.attach(otherView, kNoStop); }));
        QVERIFY(onJobThread([&] { return driver.findElement("Id=oldPage", "span", kNoStop); }) != 0);
        other.reset();
        QCOMPARE(onJobThread([&] { return driver.findElement("Id=oldPage", "span", kNoStop); }),
                 ElementRef(0));
        QVERIFY(onJobThread([&] { return driver.documentList(kNoStop); }).empty());
        QVERIFY(!onJobThread([&] { return driver.attach(otherView, kNoStop); }));
    }

    // A BrowserView that is not a WebBrowserView offers the driver no document, so attach fails
    // and every find gives 0.
    void attachToAnotherKindOfViewGetsNoDocument() {
        struct PlainView : BrowserView {
            void load(const std::string&, std::stop_token) override {}
        } plain;
        WebPageDriver driver;
        QVERIFY(!onJobThread([&] { return driver.attach(plain, kNoStop); }));
        QCOMPARE(onJobThread([&] { return driver.findElement("Id=x", "span", kNoStop); }), ElementRef(0));
    }
};

// Written out instead of QTEST_MAIN so the attribute can be set before the application exists.
int main(int argc, char* argv[]) {
    // Qt WebEngine needs shared OpenGL contexts, and the attribute only takes effect if set before
    // the application is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A widget application, since the bench holds a QWebEngineView.
    QApplication application(argc, argv);
    PageDriverTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "page_driver_test.moc"
