// The floor for a VEB run that stores its lines as a program must that does not keep its
// read buffer: read() through a 256 KB buffer (never mapping the file), each line's callsign
// at column 13 keyed by call area and suffix while the line is in the buffer (remarks, lines
// starting 'm' or ';', first), the line copied into a pool of its own filled in order, a
// stable LSD radix sort of 8-byte (key, line) records, every line written in key order with
// CR LF.
//
//   veb_floor_copy LOG|- OUT|- [plain] [node]
//
// LOG "-" is standard input (a pipe or a file). OUT "-" is standard output. By default the
// pool and the sort arrays are asked for in huge pages (as the program's own pools are);
// "plain" uses ordinary pages. "node" keeps each line's place and length in a record of 32
// bytes, the size of the program's index node, written whole as the line is read and read
// back (asked for 64 lines ahead, before its text) as it is written, where the floor keeps
// the place alone in 4: what the program's node costs a floor.
// For timing only: its output equals VEB's on upper-case logs without remarks, as the
// benchmark's generator writes them.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

static double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
static const size_t kHuge = size_t(2) << 20;
static bool g_hp = true;
static size_t rounded(size_t n) { return (n + kHuge - 1) & ~(kHuge - 1); }
static void* fresh(size_t n) {  // anonymous memory, in huge pages where granted
    void* p = mmap(nullptr, rounded(n), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        perror("mmap");
        exit(1);
    }
    if (g_hp) madvise(p, rounded(n), MADV_HUGEPAGE);
    return p;
}
static void* grow(void* p, size_t old_n, size_t new_n) {
    void* q = mremap(p, rounded(old_n), rounded(new_n), MREMAP_MAYMOVE);
    if (q == MAP_FAILED) {
        perror("mremap");
        exit(1);
    }
    if (g_hp) madvise(q, rounded(new_n), MADV_HUGEPAGE);
    return q;
}
static inline uint32_t klass(const char* s, size_t n) {  // as veb_floor.cpp: like noascii_class, simplified
    int c[6];
    for (int i = 0; i < 6; ++i) c[i] = i < (int)n ? (signed char)s[i] : 0;
    int d = (c[2] - 39) % 10;
    int pre = c[0] == 'J'   ? 1000 * d + c[1] - 65
              : c[0] == '8' ? 1000 * d + c[1] - 65 + 800
              : c[1] == 'J' ? 1000 * d + c[1] - 65 + 700
                            : c[1] + 10 * d + 25;
    int suf = c[5] == 0 ? 26 * (c[3] - 64) + (c[4] - 64) : 676 * (c[3] - 64) + 26 * (c[4] - 64) + (c[5] - 64);
    return uint32_t(int16_t(pre) + 32768) << 16 | uint32_t(int16_t(suf) + 32768);
}
int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: veb_floor_copy LOG|- OUT|- [plain] [node]\n");
        return 2;
    }
    size_t stride = 1;  // 4-byte words a line's place takes
    for (int i = 3; i < argc; ++i) {
        if (!strcmp(argv[i], "plain"))
            g_hp = false;
        else if (!strcmp(argv[i], "node"))
            stride = 8;
    }
    double t0 = now();
    int fd = strcmp(argv[1], "-") ? open(argv[1], O_RDONLY) : 0;
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    // COPY variant: the log is read through a 256 KB buffer, and each line is copied into a
    // pool of its own (one reserved region, filled in order), as a store must that does not
    // keep the read buffer. Keys are taken from the line while it is in the read buffer.
    static char rb[(256 << 10) + 4096];
    size_t pool_cap = getenv("POOL_GB") ? size_t(atoi(getenv("POOL_GB"))) << 30 : size_t(1) << 36;
    char* buf = (char*)mmap(nullptr, pool_cap, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (buf == MAP_FAILED) {
        perror("mmap");
        return 1;
    }
    if (g_hp) madvise(buf, pool_cap, MADV_HUGEPAGE);
    size_t size = 0;  // pool bytes
    size_t most = size_t(1) << 20;
    uint64_t* items = (uint64_t*)fresh(most * 8);
    uint32_t* starts = (uint32_t*)fresh((most + 1) * 4 * stride);
    uint32_t line = 0;
    size_t have = 0;  // bytes in rb
    double t1 = now();
    auto take = [&](const char* p, const char* nl) {  // one line [p, nl) in rb
        if (line + 1 >= most) {
            items = (uint64_t*)grow(items, most * 8, most * 16);
            starts = (uint32_t*)grow(starts, (most + 1) * 4 * stride, (2 * most + 1) * 4 * stride);
            most *= 2;
        }
        uint32_t key = 0;
        if (nl > p && *p != 'm' && *p != ';') {
            const char* w = p + 13;
            while (w < nl && *w == ' ') ++w;
            const char* we = w;
            while (we < nl && *we != ' ' && *we != '/') ++we;
            key = klass(w, we - w);
        }
        size_t len = size_t(nl - p);
        memcpy(buf + size, p, len);
        buf[size + len] = '\n';
        items[line] = uint64_t(key) << 32 | line;
        starts[stride * line] = uint32_t(size);
        if (stride > 1) {  // a node is written whole: the place, the length, the key
            starts[stride * line + 1] = uint32_t(len);
            for (size_t w = 2; w < stride; ++w) starts[stride * line + w] = key;
        }
        size += len + 1;
        ++line;
    };
    for (;;) {
        ssize_t n = read(fd, rb + have, (256 << 10) - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            perror("read");
            return 1;
        }
        if (n == 0) break;
        have += size_t(n);
        const char* p = rb;
        const char* end = rb + have;
        for (;;) {
            const char* nl = (const char*)memchr(p, '\n', end - p);
            if (!nl) break;
            take(p, nl);
            p = nl + 1;
        }
        have = size_t(end - p);
        memmove(rb, p, have);
        if (have == (256 << 10)) {
            fprintf(stderr, "line too long\n");
            return 1;
        }
    }
    if (have) take(rb, rb + have);  // a last line without '\n'
    if (fd != 0) close(fd);
    double t2 = now();
    starts[stride * line] = uint32_t(size);  // a last line without '\n'
    // LSD radix on the upper 32 bits, 11-bit digits (3 passes), stable by construction.
    size_t n = line;
    uint64_t* a = items;
    uint64_t* b = (uint64_t*)fresh(n * 8 + 8);
    for (int pass = 0; pass < 3; ++pass) {
        int sh = 32 + 11 * pass;
        static uint32_t cnt[2049];
        memset(cnt, 0, sizeof cnt);
        for (size_t i = 0; i < n; ++i) ++cnt[((a[i] >> sh) & 2047) + 1];
        for (int d = 1; d <= 2048; ++d) cnt[d] += cnt[d - 1];
        for (size_t i = 0; i < n; ++i) b[cnt[(a[i] >> sh) & 2047]++] = a[i];
        std::swap(a, b);
    }
    double t3 = now();
    // Write: gather the lines in order, CR LF, through a 1 MB buffer.
    int out = strcmp(argv[2], "-") ? open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666) : 1;
    if (out < 0) {
        perror(argv[2]);
        return 1;
    }
    static char ob[1 << 20];
    size_t ol = 0;
    auto drain = [&] {
        for (size_t done = 0; done < ol;) {
            ssize_t w = write(out, ob + done, ol - done);
            if (w <= 0) {
                if (w < 0 && errno == EINTR) continue;
                exit(1);
            }
            done += size_t(w);
        }
        ol = 0;
    };
    for (size_t i = 0; i < n; ++i) {
        // Nodes lie apart, one a line: each is asked for before the text it gives the place of.
        if (stride > 1 && i + 64 < n) __builtin_prefetch(starts + stride * uint32_t(a[i + 64]));
        if (i + 32 < n) {
            uint32_t j = uint32_t(a[i + 32]);
            __builtin_prefetch(buf + starts[stride * j]);
            __builtin_prefetch(buf + starts[stride * j] + 64);
        }
        uint32_t j = uint32_t(a[i]);
        size_t s = starts[stride * j];
        size_t len = stride > 1 ? starts[stride * j + 1] : starts[j + 1] - 1 - s;  // without '\n'
        if (ol + len + 2 > sizeof ob) drain();
        memcpy(ob + ol, buf + s, len);
        ol += len;
        ob[ol++] = '\r';
        ob[ol++] = '\n';
    }
    drain();
    if (out != 1) close(out);
    double t4 = now();
    fprintf(stderr, "lines %zu read %.1f ms parse %.1f ms sort %.1f ms write %.1f ms total %.1f ms\n", n,
            (t1 - t0) * 1e3, (t2 - t1) * 1e3, (t3 - t2) * 1e3, (t4 - t3) * 1e3, (t4 - t0) * 1e3);
    return 0;
}
