// The plainest Windows program that holds the listener's port: a window
// titled "Winsock port", UDP 7080 bound on the IPv4 and the IPv6 wildcard
// address (IPv6 only) as quorvel.exe binds them, and nothing else: no
// thread, no wait, no toolkit. A close request destroys the window, the
// message loop ends, both sockets are closed and the program returns. The
// reference for how soon quorvel.exe frees the port after a close request
// (bench/windows/close_under_wine.sh): what Wine itself takes to close a
// window, two sockets and a process.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdio>

namespace {

constexpr u_short Port = 7080;
constexpr int ReceiveBufferSize = 8 * 1024 * 1024;  // the listener's

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);  // WM_CLOSE destroys the window
}

// Closes the socket when the program leaves main, however it leaves.
class TBoundSocket {
public:
    TBoundSocket(int family, const sockaddr* wildcard, int length) : socket_(::socket(family, SOCK_DGRAM, 0))
    {
        const DWORD v6Only = 1;
        bound_ = socket_ != INVALID_SOCKET &&
                 (family != AF_INET6 || ::setsockopt(socket_, IPPROTO_IPV6, IPV6_V6ONLY,
                                                     reinterpret_cast<const char*>(&v6Only), sizeof v6Only) == 0) &&
                 ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&ReceiveBufferSize),
                              sizeof ReceiveBufferSize) == 0 &&
                 ::bind(socket_, wildcard, length) == 0;
    }
    ~TBoundSocket()
    {
        if (socket_ != INVALID_SOCKET)
            ::closesocket(socket_);
    }
    TBoundSocket(const TBoundSocket&) = delete;
    TBoundSocket& operator=(const TBoundSocket&) = delete;

    bool Bound() const { return bound_; }

private:
    SOCKET socket_;
    bool bound_ = false;
};

int RunWindow(HINSTANCE instance)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"WinsockPort";
    if (!RegisterClassW(&windowClass))
        return 1;
    const HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Winsock port", WS_OVERLAPPEDWINDOW,
                                        CW_USEDEFAULT, CW_USEDEFAULT, 383, 480, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    ShowWindow(window, SW_SHOW);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return 1;
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = ::htons(Port);
    sockaddr_in6 ipv6{};
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = ::htons(Port);
    int status = 1;
    {
        const TBoundSocket listenerIPv4(AF_INET, reinterpret_cast<const sockaddr*>(&ipv4), sizeof ipv4);
        const TBoundSocket listenerIPv6(AF_INET6, reinterpret_cast<const sockaddr*>(&ipv6), sizeof ipv6);
        if (listenerIPv4.Bound() && listenerIPv6.Bound())
            status = RunWindow(instance);
        else
            std::fprintf(stderr, "winsock_window_port: port %u: error %d\n", Port, ::WSAGetLastError());
    }
    ::WSACleanup();
    return status;
}
