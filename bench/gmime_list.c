/* Reference for bench/list.sh: what the message list needs, done with GMime 3. Reads a
 * mailbox, and for each message prints From, To, Subject and Date and whether any part's
 * Content-Type carries a name parameter (headers and part structure; contents not decoded).
 *
 *   gmime_list MAILBOX
 */
#include <fcntl.h>
#include <gmime/gmime.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

static void FindName(GMimeObject* parent, GMimeObject* part, gpointer data) {
    (void)parent;
    int* named = data;
    if (GMIME_IS_MULTIPART(part)) {
        return;
    }
    const char* name = g_mime_object_get_content_type_parameter(part, "name");
    if (name != NULL && *name != '\0') {
        *named = 1;
    }
}

static const char* OrUnknown(const char* text) {
    return text != NULL && *text != '\0' ? text : "Unknown";
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: gmime_list MAILBOX\n");
        return 2;
    }
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    g_mime_init();
    GMimeStream* stream = g_mime_stream_mmap_new(fd, PROT_READ, MAP_PRIVATE);
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_mime_parser_set_format(parser, GMIME_FORMAT_MBOX);
    long n = 0;
    long attached = 0;
    while (!g_mime_parser_eos(parser)) {
        GMimeMessage* message = g_mime_parser_construct_message(parser, NULL);
        if (message == NULL) {
            break;
        }
        ++n;
        char* from = internet_address_list_to_string(g_mime_message_get_from(message), NULL, FALSE);
        char* to = internet_address_list_to_string(g_mime_message_get_to(message), NULL, FALSE);
        const char* date = g_mime_object_get_header(GMIME_OBJECT(message), "Date");
        int named = 0;
        g_mime_message_foreach(message, FindName, &named);
        attached += named;
        printf("%ld\t%s\t%s\t%s\t%s\t%s\n", n, OrUnknown(from), OrUnknown(to),
               OrUnknown(g_mime_message_get_subject(message)), OrUnknown(date),
               named ? "true" : "false");
        g_free(from);
        g_free(to);
        g_object_unref(message);
    }
    fprintf(stderr, "gmime: %ld messages, %ld with attachments\n", n, attached);
    g_object_unref(parser);
    g_object_unref(stream);
    close(fd);
    return 0;
}
