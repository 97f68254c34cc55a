// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/StationAddress.h"

#include <QTest>

class TestStationAddress : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void urlForms_data();
    void urlForms();
    void fromUrl_data();
    void fromUrl();
    void request_data();
    void request();
};

void TestStationAddress::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("path");

    const QString root = QStringLiteral("/");
    QTest::newRow("shortest valid") << QStringLiteral("abcde:8000") << QStringLiteral("abcde:8000")
                                    << true << QStringLiteral("abcde") << 8000 << root;
    QTest::newRow("nine characters") << QStringLiteral("abcde:800") << QStringLiteral("abcde:800")
                                     << true << QStringLiteral("abcde") << 800 << root;
    QTest::newRow("colon at 5 not seen")
        << QStringLiteral("abcd:80000") << QStringLiteral("abcd:80000") << false << QString() << 0
        << root;
    QTest::newRow("scheme in capitals")
        << QStringLiteral("HTTP://abcde:8000") << QStringLiteral("abcde:8000") << true
        << QStringLiteral("abcde") << 8000 << root;
    QTest::newRow("scheme mixed case")
        << QStringLiteral("hTtP://radio.example:8000") << QStringLiteral("radio.example:8000")
        << true << QStringLiteral("radio.example") << 8000 << root;
    QTest::newRow("short host with port")
        << QStringLiteral("http://abc:80") << QStringLiteral("abc:80") << true
        << QStringLiteral("abc") << 80 << root;
    QTest::newRow("single word without port")
        << QStringLiteral("http://music") << QStringLiteral("music") << false << QString() << 0
        << root;
    QTest::newRow("localhost without port")
        << QStringLiteral("localhost/stream") << QStringLiteral("localhost/stream") << true
        << QStringLiteral("localhost") << 80 << QStringLiteral("/stream");
    QTest::newRow("path") << QStringLiteral("abcde:8000/listen")
                          << QStringLiteral("abcde:8000/listen") << true << QStringLiteral("abcde")
                          << 8000 << QStringLiteral("/listen");
    QTest::newRow("path with query")
        << QStringLiteral("http://abcde:8000/live.mp3?sid=1&x=2")
        << QStringLiteral("abcde:8000/live.mp3?sid=1&x=2") << true << QStringLiteral("abcde")
        << 8000 << QStringLiteral("/live.mp3?sid=1&x=2");
    QTest::newRow("text after port is no path")
        << QStringLiteral("abcde:8000x/listen") << QStringLiteral("abcde:8000x/listen") << true
        << QStringLiteral("abcde") << 8000 << root;
    QTest::newRow("colon last gives port 0")
        << QStringLiteral("abcdefghi:") << QStringLiteral("abcdefghi:") << true
        << QStringLiteral("abcdefghi") << 0 << root;
    QTest::newRow("spaces around")
        << QStringLiteral("  abcde:8000  ") << QStringLiteral("abcde:8000") << true
        << QStringLiteral("abcde") << 8000 << root;
    QTest::newRow("port above range")
        << QStringLiteral("abcde:70000") << QStringLiteral("abcde:70000") << false << QString() << 0
        << root;
    QTest::newRow("port 65535") << QStringLiteral("abcde:65535") << QStringLiteral("abcde:65535")
                                << true << QStringLiteral("abcde") << 65535 << root;
    QTest::newRow("port 65536") << QStringLiteral("abcde:65536") << QStringLiteral("abcde:65536")
                                << false << QString() << 0 << root;
    QTest::newRow("negative port") << QStringLiteral("abcde:-8000") << QStringLiteral("abcde:-8000")
                                   << false << QString() << 0 << root;
    QTest::newRow("port rounded half to even")
        << QStringLiteral("abcde:8000.5") << QStringLiteral("abcde:8000.5") << true
        << QStringLiteral("abcde") << 8000 << root;
    QTest::newRow("huge exponent port")
        << QStringLiteral("abcde:1e99999") << QStringLiteral("abcde:1e99999") << false << QString()
        << 0 << root;
    // The scheme is removed only at the start: there it stays in the text, and
    // its own colon (6th character) ends the host.
    QTest::newRow("scheme not at start")
        << QStringLiteral("xhttp://abcde:8000") << QStringLiteral("xhttp://abcde:8000") << true
        << QStringLiteral("xhttp") << 0 << QStringLiteral("//abcde:8000");
    QTest::newRow("first colon from 6th character")
        << QStringLiteral("a:b:cdef:90") << QStringLiteral("a:b:cdef:90") << true
        << QStringLiteral("a:b:cdef") << 90 << root;
    // Without a port the scheme's own is used.
    QTest::newRow("no colon") << QStringLiteral("radio.example") << QStringLiteral("radio.example")
                              << true << QStringLiteral("radio.example") << 80 << root;
    QTest::newRow("short name without port")
        << QStringLiteral("http://a.fm") << QStringLiteral("a.fm") << true << QStringLiteral("a.fm")
        << 80 << root;
    QTest::newRow("only blanks") << QStringLiteral(" \t\r\n") << QString() << false << QString()
                                 << 0 << root;
    QTest::newRow("words") << QStringLiteral("no address here") << QStringLiteral("no address here")
                           << false << QString() << 0 << root;
    QTest::newRow("https without host")
        << QStringLiteral("https://:8000/live") << QStringLiteral("https://:8000/live") << false
        << QString() << 0 << root;
    QTest::newRow("empty") << QString() << QString() << false << QString() << 0 << root;
}

void TestStationAddress::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    QFETCH(bool, valid);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, path);

    const StationAddressParse parsed = parseStationAddress(text);
    QCOMPARE(parsed.url, url);
    QCOMPARE(parsed.address.has_value(), valid);
    if (!valid)
        return;
    QCOMPARE(parsed.address->url, url);
    QCOMPARE(parsed.address->host, host);
    QCOMPARE(int(parsed.address->port), port);
    QCOMPARE(parsed.address->path, path);
}

void TestStationAddress::urlForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QString>("hostHeader");

    QTest::newRow("https default port")
        << QStringLiteral("https://radio.example/live")
        << QStringLiteral("https://radio.example/live") << true << QStringLiteral("radio.example")
        << 443 << QStringLiteral("/live") << QByteArray() << QStringLiteral("radio.example");
    QTest::newRow("https in capitals with port")
        << QStringLiteral("HTTPS://Radio.Example:8443")
        << QStringLiteral("HTTPS://Radio.Example:8443") << true << QStringLiteral("radio.example")
        << 8443 << QStringLiteral("/") << QByteArray() << QStringLiteral("radio.example:8443");
    QTest::newRow("short https address")
        << QStringLiteral("https://a.fm") << QStringLiteral("https://a.fm") << true
        << QStringLiteral("a.fm") << 443 << QStringLiteral("/") << QByteArray()
        << QStringLiteral("a.fm");
    QTest::newRow("http default port")
        << QStringLiteral("http://radio.example/stream") << QStringLiteral("radio.example/stream")
        << false << QStringLiteral("radio.example") << 80 << QStringLiteral("/stream")
        << QByteArray() << QStringLiteral("radio.example");
    QTest::newRow("explicit default port")
        << QStringLiteral("radio.example:80/") << QStringLiteral("radio.example:80/") << false
        << QStringLiteral("radio.example") << 80 << QStringLiteral("/") << QByteArray()
        << QStringLiteral("radio.example");
    QTest::newRow("shoutcast semicolon path")
        << QStringLiteral("http://198.51.100.7:8010/;stream.mp3")
        << QStringLiteral("198.51.100.7:8010/;stream.mp3") << false
        << QStringLiteral("198.51.100.7") << 8010 << QStringLiteral("/;stream.mp3") << QByteArray()
        << QStringLiteral("198.51.100.7:8010");
    QTest::newRow("query without path")
        << QStringLiteral("radio.example?sid=1") << QStringLiteral("radio.example?sid=1") << false
        << QStringLiteral("radio.example") << 80 << QStringLiteral("/?sid=1") << QByteArray()
        << QStringLiteral("radio.example");
    QTest::newRow("encoded path kept as typed")
        << QStringLiteral("radio.example/a%2Fb?q=%20x&y")
        << QStringLiteral("radio.example/a%2Fb?q=%20x&y") << false
        << QStringLiteral("radio.example") << 80 << QStringLiteral("/a%2Fb?q=%20x&y")
        << QByteArray() << QStringLiteral("radio.example");
    QTest::newRow("fragment dropped")
        << QStringLiteral("radio.example/live#top") << QStringLiteral("radio.example/live#top")
        << false << QStringLiteral("radio.example") << 80 << QStringLiteral("/live") << QByteArray()
        << QStringLiteral("radio.example");
    QTest::newRow("IPv6 with port")
        << QStringLiteral("http://[::1]:8000/stream") << QStringLiteral("[::1]:8000/stream")
        << false << QStringLiteral("::1") << 8000 << QStringLiteral("/stream") << QByteArray()
        << QStringLiteral("[::1]:8000");
    QTest::newRow("IPv6 without scheme or port")
        << QStringLiteral("[2001:db8::5]") << QStringLiteral("[2001:db8::5]") << false
        << QStringLiteral("2001:db8::5") << 80 << QStringLiteral("/") << QByteArray()
        << QStringLiteral("[2001:db8::5]");
    QTest::newRow("user and password")
        << QStringLiteral("http://dj:s3cret@radio.example:8000/live")
        << QStringLiteral("dj:s3cret@radio.example:8000/live") << false
        << QStringLiteral("radio.example") << 8000 << QStringLiteral("/live")
        << QByteArray("Basic ZGo6czNjcmV0") << QStringLiteral("radio.example:8000");
    QTest::newRow("encoded password with @ and colon")
        << QStringLiteral("https://me:p%40ss%3Aw@radio.example/")
        << QStringLiteral("https://me:p%40ss%3Aw@radio.example/") << true
        << QStringLiteral("radio.example") << 443 << QStringLiteral("/")
        << QByteArray("Basic ") + QByteArray("me:p@ss:w").toBase64()
        << QStringLiteral("radio.example");
    QTest::newRow("user without password")
        << QStringLiteral("listener@radio.example") << QStringLiteral("listener@radio.example")
        << false << QStringLiteral("radio.example") << 80 << QStringLiteral("/")
        << QByteArray("Basic ") + QByteArray("listener:").toBase64()
        << QStringLiteral("radio.example");
    QTest::newRow("pasted with line breaks")
        << QStringLiteral("\r\n\t https://radio.example/live \r\n")
        << QStringLiteral("https://radio.example/live") << true << QStringLiteral("radio.example")
        << 443 << QStringLiteral("/live") << QByteArray() << QStringLiteral("radio.example");
    QTest::newRow("international host in ASCII form")
        << QStringLiteral("http://r\u00e4dio.example/") << QStringLiteral("r\u00e4dio.example/")
        << false << QStringLiteral("xn--rdio-loa.example") << 80 << QStringLiteral("/")
        << QByteArray() << QStringLiteral("xn--rdio-loa.example");
}

void TestStationAddress::urlForms()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    QFETCH(bool, tls);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, path);
    QFETCH(QByteArray, authorization);
    QFETCH(QString, hostHeader);

    const StationAddressParse parsed = parseStationAddress(text);
    QCOMPARE(parsed.url, url);
    QVERIFY(parsed.address);
    QCOMPARE(parsed.address->url, url);
    QCOMPARE(parsed.address->tls, tls);
    QCOMPARE(parsed.address->host, host);
    QCOMPARE(int(parsed.address->port), port);
    QCOMPARE(parsed.address->path, path);
    QCOMPARE(parsed.address->authorization, authorization);
    QCOMPARE(parsed.address->hostHeader(), hostHeader);

    // The address as a URL leads back to the same address.
    const std::optional<StationAddress> again = stationAddressFromUrl(parsed.address->toUrl());
    QVERIFY(again);
    QCOMPARE(again->tls, tls);
    QCOMPARE(again->host, host);
    QCOMPARE(int(again->port), port);
    QCOMPARE(again->path, QString(path).replace(u' ', QStringLiteral("%20")));
}

void TestStationAddress::fromUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("display");

    QTest::newRow("http") << QStringLiteral("http://radio.example:8000/a?b=c") << true
                          << QStringLiteral("radio.example:8000/a?b=c");
    QTest::newRow("https keeps its scheme in the display")
        << QStringLiteral("https://radio.example/a") << true
        << QStringLiteral("https://radio.example/a");
    QTest::newRow("password not shown") << QStringLiteral("http://u:pw@radio.example/") << true
                                        << QStringLiteral("u@radio.example/");
    QTest::newRow("ftp") << QStringLiteral("ftp://radio.example/a.mp3") << false << QString();
    QTest::newRow("mms") << QStringLiteral("mms://radio.example/live") << false << QString();
    QTest::newRow("no host") << QStringLiteral("http:///a") << false << QString();
    QTest::newRow("relative") << QStringLiteral("/a.mp3") << false << QString();
}

void TestStationAddress::fromUrl()
{
    QFETCH(QString, url);
    QFETCH(bool, valid);
    QFETCH(QString, display);

    const std::optional<StationAddress> address = stationAddressFromUrl(QUrl(url));
    QCOMPARE(address.has_value(), valid);
    if (valid)
        QCOMPARE(address->url, display);
}

void TestStationAddress::request_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("no path") << QStringLiteral("abcde:8000")
                             << QByteArray::fromHex("474554202F20485454502F312E300D0A0D0A");
    QTest::newRow("path") << QStringLiteral("abcde:8000/stream")
                          << QByteArrayLiteral("GET /stream HTTP/1.0\r\n\r\n");
    QTest::newRow("query kept") << QStringLiteral("abcde:8000/a.mp3?x=1")
                                << QByteArrayLiteral("GET /a.mp3?x=1 HTTP/1.0\r\n\r\n");
    QTest::newRow("blank and non-ASCII encoded")
        << QStringLiteral("abcde:8000/my radio\u00e9")
        << QByteArrayLiteral("GET /my%20radio%C3%A9 HTTP/1.0\r\n\r\n");
    QTest::newRow("line break cannot add a header")
        << QStringLiteral("abcde:8000/a\rHost: x")
        << QByteArrayLiteral("GET /a%0DHost:%20x HTTP/1.0\r\n\r\n");
}

void TestStationAddress::request()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);

    const StationAddressParse parsed = parseStationAddress(text);
    QVERIFY(parsed.address);
    QCOMPARE(parsed.address->request(), expected);
}

QTEST_GUILESS_MAIN(TestStationAddress)
#include "tst_stationaddress.moc"
