// replaced by the archive writer
