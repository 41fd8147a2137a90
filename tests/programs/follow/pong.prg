depth = depth + 1
DO ping
