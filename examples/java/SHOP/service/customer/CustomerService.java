package com.velmora.shop.service;

import com.velmora.shop.model.Customer;

import java.util.List;
import java.util.Optional;

/** What the shop offers about its customers. */
public interface CustomerService {
    Optional<Customer> findCustomer(long id);

    List<Customer> findByName(String namePart);

    boolean raiseCreditLimit(long id, int amount);
}
