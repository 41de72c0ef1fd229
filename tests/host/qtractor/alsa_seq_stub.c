/* A stand-in ALSA sequencer for running Qtractor where the kernel has none (containers, CI machines
 * without /dev/snd/seq): loaded with LD_PRELOAD, it answers the sequencer calls Qtractor's MIDI engine
 * makes on its handle as an empty sequencer with no other clients would, and lets every other ALSA
 * call (the info structures' accessors) go to the real library. Qtractor refuses to open a session
 * without a MIDI engine; the audio side (JACK) is untouched.
 *
 * Our own declarations, not ALSA's headers: only pointers and ints cross these calls. */

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct Sequencer {
    int wake[2]; /* a pipe nobody writes: the poll descriptor that never becomes readable */
    int nextPort;
    int nextQueue;
} Sequencer;

#define EXPORT __attribute__((visibility("default")))

EXPORT int snd_seq_open(void** handle, const char* name, int streams, int mode) {
    (void)name, (void)streams, (void)mode;
    Sequencer* seq = calloc(1, sizeof *seq);
    if (seq == NULL) return -ENOMEM;
    if (pipe(seq->wake) != 0) {
        free(seq);
        return -errno;
    }
    *handle = seq;
    return 0;
}

EXPORT int snd_seq_close(void* handle) {
    Sequencer* seq = handle;
    if (seq == NULL) return 0;
    close(seq->wake[0]);
    close(seq->wake[1]);
    free(seq);
    return 0;
}

EXPORT int snd_seq_set_client_name(void* handle, const char* name) {
    return (void)handle, (void)name, 0;
}
EXPORT int snd_seq_client_id(void* handle) {
    return (void)handle, 128;
}

EXPORT int snd_seq_alloc_queue(void* handle) {
    return ((Sequencer*)handle)->nextQueue++;
}
EXPORT int snd_seq_free_queue(void* handle, int queue) {
    return (void)handle, (void)queue, 0;
}
EXPORT int snd_seq_control_queue(void* handle, int queue, int type, int value, void* event) {
    return (void)handle, (void)queue, (void)type, (void)value, (void)event, 0;
}
EXPORT int snd_seq_get_queue_status(void* handle, int queue, void* status) {
    return (void)handle, (void)queue, (void)status, 0;
}
EXPORT int snd_seq_get_queue_tempo(void* handle, int queue, void* tempo) {
    return (void)handle, (void)queue, (void)tempo, 0;
}
EXPORT int snd_seq_set_queue_tempo(void* handle, int queue, void* tempo) {
    return (void)handle, (void)queue, (void)tempo, 0;
}
EXPORT int snd_seq_set_queue_timer(void* handle, int queue, void* timer) {
    return (void)handle, (void)queue, (void)timer, 0;
}

EXPORT int snd_seq_create_simple_port(void* handle, const char* name, unsigned int caps, unsigned int type) {
    (void)name, (void)caps, (void)type;
    return ((Sequencer*)handle)->nextPort++;
}
EXPORT int snd_seq_delete_simple_port(void* handle, int port) {
    return (void)handle, (void)port, 0;
}
EXPORT int snd_seq_get_port_info(void* handle, int port, void* info) {
    return (void)handle, (void)port, (void)info, 0;
}
EXPORT int snd_seq_set_port_info(void* handle, int port, void* info) {
    return (void)handle, (void)port, (void)info, 0;
}
EXPORT int snd_seq_get_any_port_info(void* handle, int client, int port, void* info) {
    return (void)handle, (void)client, (void)port, (void)info, -ENOENT;
}
EXPORT int snd_seq_get_any_client_info(void* handle, int client, void* info) {
    return (void)handle, (void)client, (void)info, -ENOENT;
}
/* No other clients, ports or subscribers. */
EXPORT int snd_seq_query_next_client(void* handle, void* info) {
    return (void)handle, (void)info, -ENOENT;
}
EXPORT int snd_seq_query_next_port(void* handle, void* info) {
    return (void)handle, (void)info, -ENOENT;
}
EXPORT int snd_seq_query_port_subscribers(void* handle, void* subscribers) {
    return (void)handle, (void)subscribers, -ENOENT;
}
EXPORT int snd_seq_subscribe_port(void* handle, void* subscription) {
    return (void)handle, (void)subscription, 0;
}
EXPORT int snd_seq_unsubscribe_port(void* handle, void* subscription) {
    return (void)handle, (void)subscription, 0;
}

/* Events go nowhere and none arrive. */
EXPORT int snd_seq_event_output(void* handle, void* event) {
    return (void)handle, (void)event, 0;
}
EXPORT int snd_seq_event_output_direct(void* handle, void* event) {
    return (void)handle, (void)event, 0;
}
EXPORT int snd_seq_drain_output(void* handle) {
    return (void)handle, 0;
}
EXPORT int snd_seq_drop_output(void* handle) {
    return (void)handle, 0;
}
EXPORT int snd_seq_drop_input(void* handle) {
    return (void)handle, 0;
}
EXPORT int snd_seq_remove_events(void* handle, void* remove) {
    return (void)handle, (void)remove, 0;
}
EXPORT int snd_seq_event_input(void* handle, void** event) {
    (void)handle;
    *event = NULL;
    return -EAGAIN;
}
EXPORT int snd_seq_event_input_pending(void* handle, int fetch) {
    return (void)handle, (void)fetch, 0;
}
EXPORT int snd_seq_free_event(void* event) {
    return (void)event, 0;
}

EXPORT int snd_seq_poll_descriptors_count(void* handle, short events) {
    return (void)handle, (void)events, 1;
}
EXPORT int snd_seq_poll_descriptors(void* handle, struct pollfd* pfds, unsigned int space, short events) {
    if (space < 1) return 0;
    pfds[0].fd = ((Sequencer*)handle)->wake[0];
    pfds[0].events = events & POLLIN;
    pfds[0].revents = 0;
    return 1;
}
