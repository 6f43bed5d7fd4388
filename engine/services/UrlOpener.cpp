/*
 * Checks a URL and hands it to a wallet or to the system's opener command. OpenURL validates and
 * records it, then chooses a route: an HTTP post through the web client, a child process, or, in
 * headless mode, nothing further. Launched processes stay in a list that Update polls and empties,
 * so Update has to be called regularly for finished children to be reaped. A true result means the
 * URL was handed on or recorded, not that anything opened it.
 */
#include "engine/services/UrlOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/services/WebClient.h"

extern char** environ;

namespace engine {

namespace {

constexpr size_t MAX_URL_LENGTH = 16384;

// ASCII only, whatever the locale.
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAlnum(char c) { return IsAlpha(c) || (c >= '0' && c <= '9'); }

// Changes only A to Z, leaving other bytes as they are, so offsets in the result match those in
// the input.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Without a colon the whole text comes back, so OpenURL runs IsValidUrl before relying on this.
std::string SchemeOf(std::string_view url) { return Lower(url.substr(0, url.find(':'))); }

} // namespace

UrlOpener::UrlOpener(Options options, WebClient* web) : _options(std::move(options)), _web(web) {}

UrlOpener::~UrlOpener() {
    for (const pid_t child : _children) {
        // Collects only children that have already ended. One still running is neither waited for
        // nor killed, so shutdown does not hang on an open browser.
        waitpid(child, nullptr, WNOHANG);
    }
}

bool UrlOpener::IsValidUrl(std::string_view url, std::string* error) {
    auto refuse = [&](const char* why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    // A URL of exactly 16384 bytes passes; one byte more is refused.
    if (url.empty() || url.size() > MAX_URL_LENGTH) {
        return refuse("URL is empty or too long");
    }
    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":" , so a URL can never pass for an option.
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !IsAlpha(url[0])) {
        return refuse("URL has no scheme");
    }
    for (size_t i = 1; i < colon; ++i) {
        const char c = url[i];
        if (!IsAlnum(c) && c != '+' && c != '-' && c != '.') {
            return refuse("URL has no scheme");
        }
    }
    for (const char c : url) {
        // A space (0x20) and bytes from 0x80 up pass; line breaks, tabs and zero bytes do not.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return refuse("URL has a control character");
        }
    }
    return true;
}

bool UrlOpener::IsWalletLink(std::string_view url) {
    if (SchemeOf(url) == "wc") {
        return true;
    }
    const std::string lower = Lower(url);
    const size_t query = lower.find('?');
    return query != std::string::npos &&
           (lower.find("uri=wc:", query) != std::string::npos || lower.find("uri=wc%3a", query) != std::string::npos);
}

bool UrlOpener::OpenURL(std::string_view url) {
    std::string error;
    if (!IsValidUrl(url, &error)) {
        _options.log.Error("url opener: refused: " + error);
        return false;
    }
    const std::string text(url);
    // Recorded before the hand-off, so a URL whose opener then fails to start is in the list too.
    _opened.push_back(text);
    // Wallet routes come before the headless check: a configured "http" or "command" wallet
    // receives the link even in headless mode. With another kind, the link is treated like an
    // ordinary URL.
    if (IsWalletLink(text)) {
        if (_options.wallet.kind == "http") {
            return PostToWallet(text);
        }
        if (_options.wallet.kind == "command") {
            std::vector<std::string> argv = _options.wallet.argv;
            argv.push_back(text);
            _options.log.Info("url opener: handing a wallet link to the wallet command");
            return Spawn(argv);
        }
    }
    if (_options.mode == Mode::Headless) {
        _options.log.Info("url opener: recorded a " + SchemeOf(text) + ": link (headless)");
        return true;
    }
    std::vector<std::string> argv = _options.systemOpener;
    argv.push_back(text);
    _options.log.Info("url opener: opening a " + SchemeOf(text) + ": link");
    return Spawn(argv);
}

// Returns true once the request is queued; the wallet's answer arrives later and is only logged.
// The web client must have a main-thread queue, since Start throws std::logic_error for a callback
// without one.
bool UrlOpener::PostToWallet(const std::string& url) {
    if (_web == nullptr) {
        _options.log.Error("url opener: the wallet opener needs web requests, and there are none");
        return false;
    }
    _options.log.Info("url opener: handing a wallet link to the wallet over http");
    // The callback captures this copy and not the opener, so it does not depend on the opener
    // still existing when the answer comes.
    ServiceLog log = _options.log;
    // The link carries the session key: it goes to the configured address only, never on through a redirect.
    WebRequestOptions options;
    options.followRedirects = false;
    options.maxBodyBytes = 64u << 10;
    _web->Post(_options.wallet.url, nlohmann::json{{"uri", url}}.dump(), "application/json", options,
               [log](WebRequest& request) {
                   if (!request.Succeeded()) {
                       log.Error("url opener: the wallet did not take the link: " + request.Error());
                   } else if (request.ResponseCode() >= 300) {
                       log.Error("url opener: the wallet opener answered HTTP " +
                                 std::to_string(request.ResponseCode()) +
                                 "; redirects are not followed with a wallet link, so the wallet did not get it");
                   }
               });
    return true;
}

bool UrlOpener::Spawn(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty()) {
        _options.log.Error("url opener: no opener command");
        return false;
    }
    // The pointers refer to the strings in argv, which must stay unchanged until posix_spawnp
    // returns. The closing null marks the end of the vector.
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets an empty standard input, so it cannot take input meant for the game's
    // terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // A blocked signal mask and an ignored SIGPIPE would both survive the exec, so the child
    // starts with nothing blocked and SIGPIPE at its default.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int rc = posix_spawnp(&child, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns the error number itself, which is why rc, not errno, goes to strerror.
    if (rc != 0) {
        _options.log.Error("url opener: cannot run \"" + argv.front() + "\": " + std::strerror(rc));
        return false;
    }
    _children.push_back(child);
    return true;
}

void UrlOpener::Update() {
    for (size_t i = 0; i < _children.size();) {
        int status = 0;
        const pid_t done = waitpid(_children[i], &status, WNOHANG);
        // ECHILD means the process is no longer ours to wait for, for instance because it was
        // reaped elsewhere; without this case its entry would stay forever. A result of 0 means it
        // is still running.
        if (done == _children[i] || (done < 0 && errno == ECHILD)) {
            if (done > 0 && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
                _options.log.Warning("url opener: the opener ended with status " + std::to_string(WEXITSTATUS(status)));
            }
            // The next entry slides into place i, so the index advances only when nothing was
            // erased.
            _children.erase(_children.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// Blocks the calling thread, polling every 2 ms. Children are reaped before the clock is checked,
// so even a wait of 0 seconds returns true if all have already ended.
bool UrlOpener::WaitForChildren(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        Update();
        if (_children.empty()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace engine
