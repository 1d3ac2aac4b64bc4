/* When does sound start on a PulseAudio source?
 *
 *   chimeprobe SOURCE
 *       Records SOURCE (e.g. nullsink.monitor) and prints the wall-clock time
 *       ("EPOCH_SECONDS") of every onset: the first sample above the threshold after at
 *       least a second of silence. Runs until killed.
 *
 * Each block is stamped when it arrives, less the latency the server reports for the
 * stream, so an onset is placed to within a block (10 ms) of when it was played. */

#define _GNU_SOURCE
#include <pulse/error.h>
#include <pulse/simple.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { RATE = 44100, BLOCK = RATE / 100, THRESHOLD = 300 };
static const double SILENCE_GAP = 1.0;

static double realtime(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: chimeprobe SOURCE\n");
        return 2;
    }
    const pa_sample_spec sampleFormat = {PA_SAMPLE_S16LE, RATE, 1};
    const pa_buffer_attr attr = {(uint32_t)-1, (uint32_t)-1, (uint32_t)-1, (uint32_t)-1, BLOCK * 2};
    int error = 0;
    pa_simple *s = pa_simple_new(NULL, "chimeprobe", PA_STREAM_RECORD, argv[1], "onsets", &sampleFormat, NULL, &attr,
                                 &error);
    if (!s) {
        fprintf(stderr, "chimeprobe: %s\n", pa_strerror(error));
        return 1;
    }
    setvbuf(stdout, NULL, _IOLBF, 0);
    fprintf(stderr, "chimeprobe: recording\n");
    double last_sound = -1e9;
    short block[BLOCK];
    for (;;) {
        if (pa_simple_read(s, block, sizeof block, &error) < 0) {
            fprintf(stderr, "chimeprobe: %s\n", pa_strerror(error));
            break;
        }
        pa_usec_t latency = pa_simple_get_latency(s, &error);
        if (latency == (pa_usec_t)-1)
            latency = 0;
        /* The time the last sample of this block was played. */
        const double end = realtime() - latency / 1e6;
        for (int i = 0; i < BLOCK; i++) {
            if (abs(block[i]) < THRESHOLD)
                continue;
            const double t = end - (double)(BLOCK - 1 - i) / RATE;
            if (t - last_sound > SILENCE_GAP)
                printf("%.6f\n", t);
            last_sound = t;
        }
    }
    pa_simple_free(s);
    return 0;
}
