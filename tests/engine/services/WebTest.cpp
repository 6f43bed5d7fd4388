/*
 * Checks the PNG decoder, the scaling of pictures into textures and the web client, the last
 * against a local server whose handler decides each answer. Requests are carried out by workers,
 * so a test starts one, polls until it is done and only then reads its result, text or picture.
 * Callbacks take a second path: they are posted to a queue and run on the thread that drains it.
 * PNG inputs are made in memory, then cut, flipped or given a false size to bring out one refusal
 * at a time.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "LocalHttpServer.h"
#include "TestFiles.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/render/Texture.h"
#include "engine/services/PictureDecoder.h"
#include "engine/services/PictureTexture.h"
#include "engine/services/WebClient.h"

using namespace engine;
using engine::testing::HttpExchange;
using engine::testing::HttpResponse;
using engine::testing::LocalHttpServer;
using engine::testing::TempDir;

namespace {

// Waits for the worker, not for a fixed time.
bool WaitDone(const WebRequest& request, double seconds = 10.0) {
    // A steady clock is not moved by changes to the system time. Running out of time returns
    // false, so the caller's ASSERT_TRUE fails the test instead of leaving it to wait on a request
    // that does not end.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!request.IsDone()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Uses libpng's simplified interface and writes twice: the first call gets a null buffer and only
// reports the size needed, the second fills a string of that size.
std::string MakePng(int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // Four bytes a pixel with no padding, which matches the row stride of 0 passed below. The cast
    // comes first, so the product is worked out in size_t rather than int.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Gives contents that can be checked: byte i holds i * 7 modulo 256, so byte 5 is 35. The
        // pattern repeats every 256 bytes and so compresses well.
        pixels[i] = static_cast<uint8_t>(i * 7);
    }
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string bytes(size, '\0');
    png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
    bytes.resize(size);
    return bytes;
}

// Rewrites the IHDR size fields and fixes the chunk's CRC, so only the claimed size is wrong.
std::string WithClaimedSize(std::string png, uint32_t width, uint32_t height) {
    // Writes four bytes with the highest first, as PNG stores its numbers: 4000 is 0x0FA0 and
    // becomes 00 00 0F A0.
    auto put = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            png[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
        }
    };
    // The 8-byte signature, the chunk length and the chunk type take up the first 16 bytes, so the
    // width is at 16 and the height at 20.
    put(16, width);
    put(20, height);
    // The CRC covers the type and the 13 data bytes, 17 from offset 12, and sits right after them
    // at 29. It must come last, once both sizes are in place; a stale one would make the picture
    // corrupt rather than too large.
    put(29, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
    return png;
}

} // namespace

TEST(PictureDecoderTest, GoodCorruptAndOversized) {
    const std::string good = MakePng(3, 2);
    PictureDecoder decoder({.maxWidth = 64, .maxHeight = 64, .maxDecodedBytes = 4096});
    std::string error;
    const auto picture = decoder.Decode(good, &error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->width, 3);
    EXPECT_EQ(picture->height, 2);
    // 3 * 2 pixels at 4 bytes each; the byte checked next is 5 * 7 = 35 from MakePng's pattern.
    ASSERT_EQ(picture->rgba.size(), 24u);
    EXPECT_EQ(picture->rgba[5], 35);

    std::string flipped = good;
    // Ten past the middle lies behind the 8-byte signature, so the bytes still pass for a PNG and
    // the damage has to be found inside it.
    flipped[flipped.size() / 2 + 10] ^= 0x5a;
    struct Case {
        const char* name;
        std::string bytes;
        const char* expected;
    };
    // The size cases break different limits: 65 x 1 takes only 260 bytes but is wider than 64,
    // while 40 x 40 fits both sides but needs 6400 bytes against 4096. The claim of 100000 x
    // 100000 comes to 40,000,000,000 bytes, more than 32 bits can hold. The halved file keeps its
    // signature, so it counts as corrupt and not as something other than a PNG.
    const Case cases[] = {
        {"empty", "", "not a PNG"},
        {"text", "<html>404</html>", "not a PNG"},
        {"truncated", good.substr(0, good.size() / 2), "corrupt PNG"},
        {"flipped", flipped, "corrupt PNG"},
        {"too wide", MakePng(65, 1), "larger than allowed"},
        {"huge claim", WithClaimedSize(good, 100000u, 100000u), "larger than allowed"},
        {"over byte budget", MakePng(40, 40), "larger than allowed"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(decoder.Decode(c.bytes, &reason)) << c.name;
        EXPECT_NE(reason.find(c.expected), std::string::npos) << c.name << ": " << reason;
    }
}

// A few bytes claiming a picture within the size limits are refused before the pixels are allocated.
TEST(PictureDecoderTest, ClaimsBeyondTheDataAreRefused) {
    const std::string good = MakePng(3, 2);
    std::string error;
    // The claim amounts to 64,000,000 bytes of pixels where the data hold 24. The message is
    // checked as well, to tell this refusal from the one for size limits.
    EXPECT_FALSE(PictureDecoder().Decode(WithClaimedSize(good, 4000, 4000), &error));
    EXPECT_NE(error.find("claims more pixels"), std::string::npos) << error;
    // These are 1,048,576 bytes of a repeating pattern, so the guard against false claims must
    // still leave room for a high compression ratio.
    EXPECT_TRUE(PictureDecoder().Decode(MakePng(512, 512), &error)) << error; // highly compressible, still fine
}

// Pictures for the screen: past 1024 square they are refused before decoding; a kept one is scaled down to fit
// its use by the area average, aspect kept, transparent pixels lending no colour.
TEST(PictureDecoderTest, ScreenPicturesAreBoundedAndScaledToTheirUse) {
    std::string error;
    // One pixel too many on one side is enough, however small the picture; 1024 itself still
    // passes.
    EXPECT_FALSE(PictureDecoder(PictureLimits::ForScreen()).Decode(MakePng(1025, 1), &error));
    EXPECT_NE(error.find("larger than allowed"), std::string::npos) << error;
    EXPECT_TRUE(PictureDecoder(PictureLimits::ForScreen()).Decode(MakePng(1024, 16), &error)) << error;

    DecodedPicture halves{4, 2, std::vector<uint8_t>(4 * 2 * 4)};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = halves.rgba.data() + (y * 4 + x) * 4;
            // The left half is opaque red, with blue 100 in column 1 only; the right half is full
            // green but wholly transparent.
            const bool left = x < 2;
            p[0] = left ? 200 : 0;
            p[1] = left ? 0 : 255;
            p[2] = static_cast<uint8_t>(x == 1 ? 100 : 0);
            p[3] = left ? 255 : 0;
        }
    }
    const auto small = MakeTexture(halves, "halves", 2);
    ASSERT_TRUE(small);
    ASSERT_EQ(small->Width(), 2);
    ASSERT_EQ(small->Height(), 1);
    // Each output pixel averages a 2 x 2 block. On the left red stays 200 and blue is (0 + 100 + 0
    // + 100) / 4 = 50. On the right alpha is 0, so the green of 255 counts for nothing and the
    // pixel comes out as zeros.
    const std::vector<uint8_t> expected = {200, 0, 50, 255, 0, 0, 0, 0};
    EXPECT_EQ(small->Pixels(), expected);

    struct Case {
        int width, height, maxSide, expectedWidth, expectedHeight;
    };
    // The longer side sets the scale: 1000 x 10 within 100 gives 100 x 1, and 10 x 1000 within 320
    // gives 10 * 0.32 = 3.2, kept as 3. 300 x 200 is not enlarged to 320, and a limit of 0 leaves
    // the size alone.
    for (const Case& c : {Case{1000, 10, 100, 100, 1}, Case{10, 1000, 320, 3, 320}, Case{300, 200, 320, 300, 200},
                          Case{640, 640, 0, 640, 640}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const DecodedPicture picture{c.width, c.height, std::vector<uint8_t>(size_t(c.width) * c.height * 4, 9)};
        const auto texture = MakeTexture(picture, "p", c.maxSide);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->Width(), c.expectedWidth);
        EXPECT_EQ(texture->Height(), c.expectedHeight);
    }
}

TEST(WebClientTest, OnlyHttpAndHttpsSchemes) {
    LocalHttpServer server(
        [](const HttpExchange& exchange) -> std::optional<std::string> {
            return "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\nConnection: "
                   "close\r\n\r\n";
        },
        false);
    WebClient client({});
    // Besides foreign schemes the list has a URL without a scheme, one with a single slash, an
    // empty one and one with a space in the host.
    const char* refused[] = {"file:///etc/passwd",
                             "ftp://127.0.0.1/x",
                             "gopher://127.0.0.1/",
                             "javascript:alert(1)",
                             "127.0.0.1:80/x",
                             "http:/x",
                             "",
                             "http://a b/"};
    for (const char* url : refused) {
        const auto request = client.Get(url);
        ASSERT_TRUE(request->IsDone()) << url; // refused before any worker sees it
        EXPECT_EQ(request->Result(), WebResult::ConnectionError) << url;
        EXPECT_FALSE(request->Error().empty()) << url;
    }
    // A redirect to another scheme is not followed.
    const auto redirected = client.Get(server.Url("/go"));
    ASSERT_TRUE(WaitDone(*redirected));
    EXPECT_NE(redirected->Result(), WebResult::Success);
    // A passwd file normally has an entry for root, so finding this text would mean that the local
    // file had been read.
    EXPECT_EQ(redirected->Text().find("root:"), std::string::npos);
}

TEST(WebClientTest, TlsIsVerifiedAgainstTheExtraCa) {
    LocalHttpServer server(
        [](const HttpExchange&) -> std::optional<std::string> { return HttpResponse(200, "secure"); }, true);
    {
        WebClient untrusting({});
        const auto request = untrusting.Get(server.Url("/"));
        ASSERT_TRUE(WaitDone(*request));
        EXPECT_EQ(request->Result(), WebResult::ConnectionError);
        EXPECT_NE(request->Error().find("certificate"), std::string::npos) << request->Error();
        // Verification fails during the handshake, before any HTTP is sent, so the server must not
        // have counted a request.
        EXPECT_EQ(server.Requests(), 0);
    }
    TempDir temp;
    WebClient::Options trust;
    // This option is all that sets the trusting client apart from the one above. The folder is
    // declared before the client, so the file stays there for as long as the client lives.
    trust.caFile = temp.Write("ca.pem", server.CertificatePem());
    WebClient trusting(trust);
    const auto request = trusting.Get(server.Url("/"));
    ASSERT_TRUE(WaitDone(*request));
    EXPECT_EQ(request->Result(), WebResult::Success) << request->Error();
    EXPECT_EQ(request->Text(), "secure");
}

TEST(WebClientTest, OutcomesOfPlainRequests) {
    LocalHttpServer server(
        [](const HttpExchange& exchange) -> std::optional<std::string> {
            // Sends back method and body, which makes the client's form encoding visible to the
            // test.
            if (exchange.target == "/echo") {
                return HttpResponse(200, exchange.method + " " + exchange.body);
            }
            if (exchange.target == "/missing") {
                return HttpResponse(404, "no such thing");
            }
            if (exchange.target == "/big") {
                return HttpResponse(200, std::string(5000, 'x'));
            }
            if (exchange.target == "/picture") {
                return HttpResponse(200, MakePng(2, 2), "image/png");
            }
            // No value means no answer: the request stays open until the client ends it by timeout
            // or cancel.
            if (exchange.target == "/hang") {
                return std::nullopt;
            }
            return HttpResponse(200, "ok");
        },
        false);
    WebClient client({});

    const auto form = client.PostForm(server.Url("/echo"), {{"args", "[\"0xAb\",\"1\"]"}, {"a b", "c&d=é"}});
    ASSERT_TRUE(WaitDone(*form));
    // A space becomes %20 and not a plus sign, & and = inside a value become %26 and %3D, and é
    // goes out as its two UTF-8 bytes, C3 A9. The fields keep the order given.
    EXPECT_EQ(form->Text(), "POST args=%5B%220xAb%22%2C%221%22%5D&a%20b=c%26d%3D%C3%A9");

    const auto missing = client.Get(server.Url("/missing"));
    ASSERT_TRUE(WaitDone(*missing));
    // An HTTP error status is kept apart from a failed connection, and its code and body can still
    // be read.
    EXPECT_EQ(missing->Result(), WebResult::ProtocolError);
    EXPECT_EQ(missing->ResponseCode(), 404);
    EXPECT_EQ(missing->Text(), "no such thing");

    WebRequestOptions small;
    // 5000 bytes against a limit of 1000: the request fails as a whole and no partial text is
    // handed out.
    small.maxBodyBytes = 1000;
    const auto big = client.Get(server.Url("/big"), small);
    ASSERT_TRUE(WaitDone(*big));
    EXPECT_EQ(big->Result(), WebResult::DataProcessingError);
    EXPECT_TRUE(big->Text().empty());

    const auto picture = client.GetTexture(server.Url("/picture"));
    // The answer is a plain text with status 200, so the transfer itself works and it is the
    // decoding that fails.
    const auto notPicture = client.GetTexture(server.Url("/echo"));
    ASSERT_TRUE(WaitDone(*picture));
    ASSERT_TRUE(WaitDone(*notPicture));
    ASSERT_NE(picture->Picture(), nullptr) << picture->Error();
    EXPECT_EQ(picture->Picture()->width, 2);
    EXPECT_EQ(notPicture->Result(), WebResult::DataProcessingError);

    WebRequestOptions quick;
    quick.timeoutSeconds = 0.1;
    const auto timedOut = client.Get(server.Url("/hang"), quick);
    ASSERT_TRUE(WaitDone(*timedOut));
    EXPECT_EQ(timedOut->Result(), WebResult::ConnectionError);
    EXPECT_EQ(timedOut->Error(), "Request timeout");

    const auto cancelled = client.Get(server.Url("/hang"));
    // This is the seventh request to the server, after the form, /missing, /big, /picture, the
    // second /echo and the timed-out /hang. Waiting for it makes the cancel meet a request under
    // way, not one still queued for a worker. A request added above changes this number.
    while (server.Requests() < 7) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    cancelled->Cancel();
    ASSERT_TRUE(WaitDone(*cancelled, 1.0));
    EXPECT_EQ(cancelled->Result(), WebResult::Cancelled);
}

TEST(WebClientTest, CallbacksRunOnTheFrameLoopWhenTheQueueDrains) {
    LocalHttpServer server(
        [](const HttpExchange& exchange) -> std::optional<std::string> { return HttpResponse(200, exchange.target); },
        false);
    Log log(false);
    // Declared before the client and so destroyed after it: the client is given a pointer to this
    // queue.
    MainThreadQueue queue(log);
    WebClient::Options four;
    four.workers = 4;
    four.queue = &queue;
    WebClient client(four);
    const std::thread::id frameThread = std::this_thread::get_id();
    std::vector<std::string> answers;
    std::vector<std::shared_ptr<WebRequest>> requests;
    for (int i = 0; i < 24; ++i) {
        std::string path = "/";
        path += std::to_string(i);
        requests.push_back(client.Get(server.Url(path), {}, [&](WebRequest& request) {
            EXPECT_EQ(std::this_thread::get_id(), frameThread);
            answers.push_back(request.Text());
        }));
        // Cancels numbers 5, 11, 17 and 23, four of the 24.
        if (i % 6 == 5) {
            requests.back()->Cancel();
        }
    }
    for (const auto& request : requests) {
        ASSERT_TRUE(WaitDone(*request));
    }
    EXPECT_TRUE(answers.empty()); // nothing runs before the queue drains
    // A worker marks its request done just before it posts the callback: the last posts may be a moment behind.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    queue.Drain();
    // The deadline keeps a lost callback from hanging the test; the count after the loop then
    // fails instead.
    while (answers.size() < 24u && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        queue.Drain();
    }
    // Cancelled requests get their callback too, hence 24 and not 20.
    EXPECT_EQ(answers.size(), 24u);
    int succeeded = 0;
    for (const auto& request : requests) {
        succeeded += request->Succeeded() ? 1 : 0;
    }
    // At least 20 and not exactly: a cancel can come after its request has finished, which then
    // still counts as a success.
    EXPECT_GE(succeeded, 20);

    // A client that is gone runs none of its callbacks; one without a queue takes none.
    bool ran = false;
    {
        WebClient::Options one;
        one.queue = &queue;
        WebClient gone(one);
        const auto request = gone.Get(server.Url("/late"), {}, [&](WebRequest&) { ran = true; });
        // The request is done, so its callback may already be queued when the client is destroyed
        // at the end of this block. The drain that follows must pass over it.
        ASSERT_TRUE(WaitDone(*request));
    }
    queue.Drain();
    EXPECT_FALSE(ran);
    WebClient noQueue({});
    // The callback would have no thread to run on, so the call throws at once; the same client
    // still serves a caller that polls.
    EXPECT_THROW(noQueue.Get(server.Url("/"), {}, [](WebRequest&) {}), std::logic_error);
    const auto polled = noQueue.Get(server.Url("/polled"));
    ASSERT_TRUE(WaitDone(*polled));
    EXPECT_EQ(polled->Text(), "/polled");
}
