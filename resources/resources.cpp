// The embedded assets live in this library's resource objects.
