// Another program on a TCP port, for the run command's tests: listens on it on every
// address (as Veldmark2 would) and, once it does, writes its process id into a file;
// runs until ended.
//   take_port PORT PIDFILE
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    const int off = 0;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_any;
    any.sin6_port = htons(uint16_t(std::atoi(argv[1])));
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&any), sizeof any) != 0 || ::listen(fd, 5) != 0) {
        std::perror("take_port");
        return 1;
    }
    const std::string path = argv[2];
    FILE *f = std::fopen((path + ".new").c_str(), "w");
    if (!f)
        return 1;
    std::fprintf(f, "%d\n", int(::getpid()));
    std::fclose(f);
    std::rename((path + ".new").c_str(), path.c_str());
    for (;;)
        ::pause();
}
