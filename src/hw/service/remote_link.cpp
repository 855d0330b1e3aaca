#include "hw/service/remote_link.h"

#include <array>
#include <cctype>
#include <charconv>

#include "core/result.h"
#include "core/worker.h"

namespace fennick {

int SerialLastError = 0;

namespace {

constexpr int kChunk = 20;             // bytes taken from the port at a time
constexpr int kWriteTimeoutMs = 1000;  // a reply that cannot go out in this time is lost
constexpr int kReaderPollMs = 500;     // the reader also wakes when told to stop

int ParseDecimal(const std::string& text, int fallback) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() ? v : fallback;
}

}  // namespace

void CutSerialLines(std::string_view chunk, const std::function<void(const std::string&)>& emit) {
    std::string line;
    for (char c : chunk) {
        if (c == '\r' || c == '\n') {
            if (!line.empty()) emit(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) emit(line);
}

std::string RemoteCommandOfLine(const std::string& line) {
    if (line.size() != 1) return {};
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
    if (c == 'h') return "R\r";
    if (c == 's') return "S\r";
    return {};
}

CComm::~CComm() { Close(); }

bool CComm::Configure(int, int, int mode) {
    mode_ = mode;
    return true;
}

bool CComm::Open(int port, int baud, int parity) {
    Close();
    if (!port_.Open(SerialPortPath(port), baud, static_cast<SerialParity>(parity < 0 || parity > 4 ? 0 : parity))) {
        lastError_ = port_.LastError();
        SerialLastError = lastError_;
        return false;
    }
    stop_ = false;
    pending_.clear();
    open_ = true;
    reader_ = std::thread([this] { ReaderLoop(); });
    writer_ = std::thread([this] { WriterLoop(); });
    return true;
}

bool CComm::Close() {
    if (!open_) return false;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    port_.Wake();
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();
    port_.Close();
    open_ = false;
    return true;
}

void CComm::Send(std::string text) {
    if (!open_) return;
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(text));
    }
    wake_.notify_all();
}

void CComm::ReaderLoop() {
    std::array<std::uint8_t, kChunk> buf{};
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        const int n = port_.Read(buf, kReaderPollMs);
        if (n < 0) {
            // The line has gone: wait to be stopped rather than spin.
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_; });
            return;
        }
        if (n == 0) continue;
        const std::string_view chunk(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(n));
        CutSerialLines(chunk, [this](const std::string& line) {
            if (OnLine) OnLine(line);
        });
    }
}

void CComm::WriterLoop() {
    for (;;) {
        std::string text;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
            if (stop_) return;
            text = std::move(pending_.front());
            pending_.pop_front();
        }
        if (!port_.Write(text, kWriteTimeoutMs) && OnWriteError)
            OnWriteError("Error on write file " + std::to_string(port_.LastError()));
    }
}

RemoteControl::RemoteControl() {
    RunTotal = 0;
    RunPass = 0;
    RunFail = 0;
    RepeatMax = 1;
    comm_.OnLine = [this](const std::string& line) {
        {
            std::lock_guard lock(inboxMutex_);
            inbox_.push_back(line);
        }
        if (OnInbox) OnInbox();
    };
    comm_.OnWriteError = [this](const std::string& text) {
        if (OnLog) OnLog(text);
    };
}

RemoteControl::~RemoteControl() { comm_.Close(); }

bool RemoteControl::Connect(const std::string& portText, const std::string& baudText) {
    const int port = SerialPortNumber(portText);
    const int baud = ParseDecimal(baudText, 0);
    comm_.Configure(baud, 2, 1);
    // The line runs with even parity.
    connected_ = comm_.Open(port, baud, static_cast<int>(SerialParity::Even));
    Changed();
    return connected_;
}

void RemoteControl::Disconnect() {
    comm_.Close();
    connected_ = false;
    Changed();
}

bool RemoteControl::SetRemainText(const std::string& text) {
    const int v = ParseDecimal(text, -1);
    if (v < 0) return false;
    remain_ = v;
    Changed();
    return true;
}

void RemoteControl::ResetCounters() {
    RunTotal = 0;
    RunPass = 0;
    RunFail = 0;
    Changed();
}

void RemoteControl::Reply(const char* text) { comm_.Send(text); }

void RemoteControl::Command(std::string_view bytes) {
    if (!connected_ || bytes.empty()) return;
    switch (bytes[0]) {
        case 'R':
            Reply("R");
            break;
        case 'S':
            if (series_.Running()) {
                // A run in progress goes on; its result is not reported.
                series_.Stop();
            } else if (Selected >= 0 && Selected < static_cast<int>(Functions.size())) {
                series_.Start(Functions[static_cast<std::size_t>(Selected)].opCode);
            } else if (OnLog) {
                OnLog("No function to run for this device.");
            }
            break;
        case 'I':
            if (remain_ > 0) --remain_;
            Reply("I\r");
            break;
        case '4':
            Reply("4\r");
            break;
        default:
            break;
    }
    Changed();
}

void RemoteControl::ProcessInbox() {
    std::vector<std::string> lines;
    {
        std::lock_guard lock(inboxMutex_);
        lines.swap(inbox_);
    }
    for (const std::string& line : lines) {
        const std::string cmd = RemoteCommandOfLine(line);
        if (!cmd.empty()) Command(cmd);
    }
}

void RemoteControl::TimerTick() {
    if (!series_.Running()) return;
    const RunSeries::Tick t = series_.Step();
    if (t == RunSeries::Tick::Ended) {
        // A pass is "I"; a failure, a break, a missing operation or no
        // result at all is "4", so the handler always gets an answer.
        Command(LastOpResult == kSuccess ? "I" : "4");
        LastOpResult = kNoOpResult;
    }
    Changed();
}

}  // namespace fennick
